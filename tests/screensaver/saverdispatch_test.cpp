// The member numbers the screen saver calls the main program by are those of the program's member
// tables: a table that changed its order would make the saver call the wrong members.
#include <gtest/gtest.h>

#include "automation/objects/autoclasses.h"
#include "screensaver/saverdispatch.h"

namespace {

namespace sd = saverdispatch;

// Looks up member names in the program's own tables and compares the number found with the
// constant the saver uses for that member. The saver calls by number alone, so a member inserted
// or moved in a table would otherwise go unnoticed until a wrong member was called. Both sides are
// taken from the code itself and no number is repeated here, so a deliberate renumbering needs a
// change to the constants, not to this test.
TEST(SaverDispatch, TheNumbersAreThoseOfTheProgramsMemberTables) {
  // One row ties a table, a member name and a constant together. A constant without a row is not
  // compared, so a member the saver starts to call needs its row here as well.
  struct Case {
    const AutoMemberTable &table;
    const char *name;
    int id;
  } cases[] = {
      {ApplicationMemberTable(), "Visible", sd::app::Visible},
      {ApplicationMemberTable(), "nMultiX", sd::app::nMultiX},
      {ApplicationMemberTable(), "nMultiY", sd::app::nMultiY},
      {ApplicationMemberTable(), "nUseNavigation", sd::app::nUseNavigation},
      {ApplicationMemberTable(), "nState", sd::app::nState},
      {ApplicationMemberTable(), "bMultiMode", sd::app::bMultiMode},
      {ApplicationMemberTable(), "nMultiSubMode", sd::app::nMultiSubMode},
      {ApplicationMemberTable(), "FullScreenRect", sd::app::FullScreenRect},
      {ApplicationMemberTable(), "LoadAlbum", sd::app::LoadAlbum},
      {ApplicationMemberTable(), "Release", sd::app::Release},
      {ApplicationMemberTable(), "GetFullScreenView", sd::app::GetFullScreenView},
      {AlbumMemberTable(), "bSilent", sd::album::bSilent},
      {AlbumMemberTable(), "nCropMode", sd::album::nCropMode},
      {AlbumMemberTable(), "nCurrentPicture", sd::album::nCurrentPicture},
      {AlbumMemberTable(), "nDisplayMode", sd::album::nDisplayMode},
      {AlbumMemberTable(), "nbPicture", sd::album::nbPicture},
      {AlbumMemberTable(), "nDisplayMode2", sd::album::nDisplayMode2},
      {AlbumMemberTable(), "DisplayPicture", sd::album::DisplayPicture},
      {AlbumMemberTable(), "CloseDisplay", sd::album::CloseDisplay},
      {AlbumMemberTable(), "GetPicture", sd::album::GetPicture},
      {AlbumMemberTable(), "CvtNumPic", sd::album::CvtNumPic},
      {AlbumMemberTable(), "ReDrawFullScreen", sd::album::ReDrawFullScreen},
      {PictureMemberTable(), "lStatus", sd::picture::lStatus},
      {PictureMemberTable(), "next", sd::picture::next},
      {PictureMemberTable(), "HasKeyword", sd::picture::HasKeyword},
      {PictureMemberTable(), "SetAsWallpaper", sd::picture::SetAsWallpaper},
      {RectangleMemberTable(), "x", sd::rect::x},
      {RectangleMemberTable(), "y", sd::rect::y},
      {RectangleMemberTable(), "w", sd::rect::w},
      {RectangleMemberTable(), "h", sd::rect::h},
      {FullScreenViewMemberTable(), "PlayTransition", sd::fullscreen::PlayTransition},
  };
  // EXPECT rather than ASSERT, so one run lists every member that is out of step; the name is
  // printed because two differing numbers alone would not tell which row failed.
  for (const Case &c : cases) EXPECT_EQ(c.table.find(QString::fromLatin1(c.name)), c.id) << c.name;
}

}  // namespace
