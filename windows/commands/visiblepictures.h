// The pictures an album window shows, in the order it shows them: the album's list filtered by
// the window's rules (the active keyword tab, hidden pictures when the album hides them, the
// find-result filter), or a computed keyword's own member list. The window asks for pictures by
// position and for the position of a picture many times per paint, so the answer is kept as an
// index that is built once and then only checked: it is built again when the album's list changed
// other than by appending (CQuirvelDoc::ListGeneration), when the rules changed, or when the window
// says so (a picture's hidden, find or keyword state changed); appended pictures are only walked
// for themselves. The walks go over the album's own index of its order (CQuirvelDoc::Order), which
// they build when no window did before. Asking costs the same in an album of fifty thousand
// pictures as in one of ten.
// The picture addresses it keeps outlive the turn they were taken in, yet never dangle in use:
// every entry leaves an album's list through a step that advances ListGeneration (and empties the
// member lists of the computed keywords), and every question checks the generation before it looks
// at a kept address, so an index that held a departed picture is built again first.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <cstdint>
#include <functional>
#include <vector>

class CQuirvelDoc;
class FieldDef;
class MyPicture;

class VisiblePictures {
 public:
  // Computes the members of a computed keyword when they are not known (the script of the
  // keyword may ask this index for pictures while it runs, under other rules).
  using EvaluateKeyword = std::function<void(FieldDef &keyword)>;

  explicit VisiblePictures(EvaluateKeyword evaluate = {});

  void SetAlbum(CQuirvelDoc *album);
  CQuirvelDoc *Album() const;
  // The keyword id of the active tab, 0 for all pictures.
  void SetActiveTab(int keywordId);
  int ActiveTab() const { return m_nActiveTab; }
  // Only pictures found by the last find (status 0x10000).
  void SetFindResult(bool on);
  bool FindResult() const { return m_bFindResult; }
  // Whether a computed keyword's script is running for this index.
  bool Evaluating() const { return m_bEvaluating; }
  // Forgets the index: a picture's visibility may have changed.
  void Invalidate() { m_bValid = false; }

  int Count();
  // The picture at a position, null outside.
  MyPicture *At(int index);
  // The position of a picture, -1 when it is not shown.
  int IndexOf(const MyPicture *picture);
  // Whether a picture of the album list passes the rules of a window without a computed tab.
  bool Passes(const MyPicture *picture) const;

 private:
  void Ensure();
  void Build();
  // Looks at the album's pictures from that position of its order on.
  void Walk(std::size_t from);

  EvaluateKeyword m_evaluate;
  QPointer<CQuirvelDoc> m_album;
  int m_nActiveTab = 0;
  bool m_bFindResult = false;

  bool m_bValid = false;
  bool m_bEvaluating = false;
  bool m_bComputedTab = false;   // the index is a computed keyword's member list
  bool m_bHideHidden = false;    // the album's rule when the index was built
  std::uint64_t m_nGeneration = 0;
  std::size_t m_nWalked = 0;  // how many pictures of the album's order were looked at
  std::vector<MyPicture *> m_list;
  // Positions by picture, made on the first question after a build and extended with the list.
  QHash<const MyPicture *, int> m_positions;
  bool m_bPositionsValid = false;
};
