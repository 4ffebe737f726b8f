// Reading a transition's parameter text. The text comes from album files, picture XML and
// scripts, so every value is checked and bounded before an effect sees it.
#include "slideshow/transitionparams.h"

#include <QtCore/QStringView>
#include <algorithm>

namespace {

// Clamps as a 64-bit number before narrowing, so bands=5000000000 gives 200 instead of a wrapped
// value. Text that is not a whole number, or does not fit 64 bits, leaves *out as it was.
bool ReadInt(QStringView value, int low, int high, int *out) {
  bool ok = false;
  const qlonglong n = value.toLongLong(&ok);
  if (!ok) return false;
  *out = int(std::clamp<qlonglong>(n, low, high));
  return true;
}

bool Is(QStringView text, const char *word) { return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

}  // namespace

TransitionParams ParseTransitionParameters(const QString &text, unsigned accepted, const TransitionParams &defaults) {
  // Starting from the defaults lets every rejected item be skipped without further handling. When
  // a key is repeated, the last usable value wins.
  TransitionParams params = defaults;
  const QStringView all = QStringView(text).left(TransitionParams::kMaxTextLength);
  for (QStringView item : all.tokenize(u';')) {
    // Splitting each piece again makes both separators equal: "bands=8; from=top,seed=3" gives
    // three items. Empty pieces have no equals sign and are dropped below.
    for (QStringView part : item.tokenize(u',')) {
      const qsizetype eq = part.indexOf(u'=');
      if (eq < 0) continue;
      const QStringView key = part.left(eq).trimmed();
      // Only the first equals sign divides the item; a later one stays in the value, so
      // "bands=8=9" is not a number and changes nothing.
      const QStringView value = part.mid(eq + 1).trimmed();
      if ((accepted & TransitionParams::kFrom) && Is(key, "from")) {
        if (Is(value, "left")) params.from = TransitionSide::Left;
        else if (Is(value, "right")) params.from = TransitionSide::Right;
        else if (Is(value, "top")) params.from = TransitionSide::Top;
        else if (Is(value, "bottom")) params.from = TransitionSide::Bottom;
      } else if ((accepted & TransitionParams::kBands) && Is(key, "bands")) {
        ReadInt(value, TransitionParams::kMinBands, TransitionParams::kMaxBands, &params.bands);
      } else if ((accepted & TransitionParams::kSquares) && Is(key, "squares")) {
        ReadInt(value, TransitionParams::kMinSquares, TransitionParams::kMaxSquares, &params.squares);
      } else if ((accepted & TransitionParams::kMaxSquare) && Is(key, "maxsquare")) {
        ReadInt(value, TransitionParams::kMinSquareSize, TransitionParams::kMaxSquareSize, &params.maxSquare);
      } else if ((accepted & TransitionParams::kSeed) && Is(key, "seed")) {
        bool ok = false;
        // Read as 64 bits so that a number just too large is noticed: 4294967296 is ignored here,
        // where the other numbers would be clamped.
        const qulonglong n = value.toULongLong(&ok);
        if (ok && n <= 0xFFFFFFFFull) params.seed = std::uint32_t(n);
      } else if ((accepted & TransitionParams::kOrientation) && Is(key, "orientation")) {
        if (Is(value, "vertical")) params.vertical = true;
        else if (Is(value, "horizontal")) params.vertical = false;
      }
    }
  }
  return params;
}
