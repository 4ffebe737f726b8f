// The index of the pictures an album window shows.
#include "windows/commands/visiblepictures.h"

#include "core/albumdoc.h"

VisiblePictures::VisiblePictures(EvaluateKeyword evaluate) : m_evaluate(std::move(evaluate)) {}

void VisiblePictures::SetAlbum(CQuirvelDoc *album) {
  m_album = album;
  m_bValid = false;
}

CQuirvelDoc *VisiblePictures::Album() const { return m_album; }

void VisiblePictures::SetActiveTab(int keywordId) {
  if (keywordId == m_nActiveTab) return;
  m_nActiveTab = keywordId;
  m_bValid = false;
}

void VisiblePictures::SetFindResult(bool on) {
  if (on == m_bFindResult) return;
  m_bFindResult = on;
  m_bValid = false;
}

bool VisiblePictures::Passes(const MyPicture *p) const {
  if (!p || !m_album) return false;
  if ((m_album->llAlbumFlags & AlbumFlag::HideHidden) && (p->lStatus & PictureStatus::Hidden)) return false;
  if (m_bFindResult && !(p->lStatus & PictureStatus::FindMatch)) return false;
  if (m_nActiveTab != 0 && !p->findKeyword(std::uint16_t(m_nActiveTab))) return false;
  return true;
}

void VisiblePictures::Ensure() {
  if (!m_album) {
    m_list.clear();
    m_positions.clear();
    m_bPositionsValid = false;
    m_nWalked = 0;
    return;
  }
  const bool hideHidden = m_album->llAlbumFlags & AlbumFlag::HideHidden;
  if (m_bValid && m_nGeneration == m_album->ListGeneration() && m_bHideHidden == hideHidden) {
    // Only appended pictures can be new: they follow the last picture looked at.
    if (!m_bComputedTab) Walk(m_nWalked);
    return;
  }
  Build();
}

void VisiblePictures::Walk(std::size_t from) {
  // The album's index of its order, built by the first window that asks (this walk, often).
  const std::vector<MyPicture *> &order = m_album->Order().pictures;
  for (std::size_t i = from; i < order.size(); ++i) {
    MyPicture *p = order[i];
    if (!Passes(p)) continue;
    if (m_bPositionsValid) m_positions.insert(p, int(m_list.size()));
    m_list.push_back(p);
  }
  m_nWalked = order.size();
}

void VisiblePictures::Build() {
  FieldDef *keyword = m_nActiveTab != 0 ? m_album->FindKeyword(m_nActiveTab) : nullptr;
  if (keyword && keyword->IsDynamic()) {
    // The keyword's script may look at this index under the rules of all pictures (and change
    // the tab for its run); the members are read once it is done.
    if (!keyword->bMembersValid && m_evaluate && !m_bEvaluating) {
      const int tab = m_nActiveTab;
      m_bEvaluating = true;
      m_evaluate(*keyword);
      m_bEvaluating = false;
      if (!m_album) return;
      m_nActiveTab = tab;
      keyword = m_album->FindKeyword(tab);
    }
  }
  // Cleared only now: an index built for the script while it ran is not this one.
  m_list.clear();
  m_positions.clear();
  m_bPositionsValid = false;
  m_nWalked = 0;
  m_bComputedTab = false;
  if (keyword && keyword->IsDynamic()) {
    m_bComputedTab = true;
    m_list.assign(keyword->members.cbegin(), keyword->members.cend());
  } else {
    Walk(0);
  }
  m_nGeneration = m_album->ListGeneration();
  m_bHideHidden = m_album->llAlbumFlags & AlbumFlag::HideHidden;
  m_bValid = true;
}

int VisiblePictures::Count() {
  Ensure();
  return int(m_list.size());
}

MyPicture *VisiblePictures::At(int index) {
  Ensure();
  return index >= 0 && std::size_t(index) < m_list.size() ? m_list[std::size_t(index)] : nullptr;
}

int VisiblePictures::IndexOf(const MyPicture *picture) {
  if (!picture) return -1;
  Ensure();
  if (!m_bPositionsValid) {
    m_positions.clear();
    m_positions.reserve(qsizetype(m_list.size()));
    for (std::size_t i = 0; i < m_list.size(); ++i) m_positions.insert(m_list[i], int(i));
    m_bPositionsValid = true;
  }
  return m_positions.value(picture, -1);
}
