// The extra data blocks a picture's file carries (an embedded sound, a colour profile): a singly
// linked list owned by the record, found again whenever the file is read.
#include "core/picture.h"
#include "platform/replacefile.h"

bool PicDataBlock::saveToFile(const QString &path) const {
  // Written beside the target and renamed over it: a failed save leaves the old file whole.
  ReplaceFileWriter file(path);
  if (!file.open()) return false;
  if (nSize > 0 && (!pData || !file.write(pData, std::size_t(nSize)))) return false;
  return file.commit();
}

void MyPicture::addPicData(PicDataBlock *block) {
  if (!block) return;
  block->pNext = nullptr;
  PicDataBlock **slot = &pDataBlocks;
  while (*slot) slot = &(*slot)->pNext;
  *slot = block;
}

PicDataBlock *MyPicture::getPicData(int index) const {
  if (index < 0) index = 0;
  PicDataBlock *b = pDataBlocks;
  for (; b && index > 0; --index) b = b->pNext;
  return b;
}

PicDataBlock *MyPicture::findPicData(int type) const {
  for (PicDataBlock *b = pDataBlocks; b; b = b->pNext)
    if (b->nType == type) return b;
  return nullptr;
}

int MyPicture::countPicData() const {
  int n = 0;
  for (const PicDataBlock *b = pDataBlocks; b; b = b->pNext) ++n;
  return n;
}

void MyPicture::freePicData() {
  while (pDataBlocks) {
    PicDataBlock *next = pDataBlocks->pNext;
    delete pDataBlocks;
    pDataBlocks = next;
  }
}
