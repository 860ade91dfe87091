/*
 * Paints the program's icons, lamps and logos in code, so no image files are needed. A public
 * function makes a transparent pixmap, opens an antialiased painter on it and passes it to small
 * drawing helpers chosen by an enum value. The helpers use fixed pixel coordinates and leave their
 * pen and brush set, so whatever is drawn next must set its own. As pixmaps are involved, a GUI
 * application object must exist before these functions are called.
 */
#include "shell/artwork.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <optional>

namespace {

// The toolbar helpers below are laid out for this size by hand; changing it does not scale them.
constexpr int kToolWidth = 16;
constexpr int kToolHeight = 15;

const QColor kInk(40, 40, 48);
const QColor kAccent(30, 110, 190);
const QColor kGood(30, 150, 60);
const QColor kBad(200, 40, 40);

// Three arcs of a radio field, opening to the right of `centre`.
void DrawWaves(QPainter& p, QPointF centre, qreal step, const QColor& colour, qreal width) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  for (int i = 1; i <= 3; ++i) {
    const qreal r = step * i;
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: from -45
    // degrees over 90 gives an arc centred on the right-hand side. The radii are one, two and
    // three steps.
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
  }
}

// Also serves the macro pictures, which are one pixel taller than the toolbar's.
void DrawFolder(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(240, 200, 90));
  p.drawRect(1, 4, 13, 9);
  p.drawRect(1, 2, 5, 2);
}

void DrawDisk(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(kAccent);
  p.drawRect(1, 1, 13, 12);
  // The white label and shutter go over the body, so the body has to be painted first.
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 7, 4);
  p.drawRect(3, 8, 9, 5);
}

void DrawFactoryDefaults(QPainter& p) {
  p.setPen(QPen(kInk, 1.5));
  // Starts at 60 degrees and runs 300 anticlockwise, leaving the upper right open. The start lies
  // near (10, 3), where the arrow head is placed.
  p.drawArc(QRectF(2, 2, 11, 11), 60 * 16, 300 * 16);
  p.setBrush(kInk);
  p.drawPolygon(QPolygonF({QPointF(9, 0), QPointF(13, 3), QPointF(8, 5)}));
}

void DrawLightning(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(250, 200, 40));
  p.drawPolygon(QPolygonF(
      {QPointF(9, 0), QPointF(3, 8), QPointF(7, 8), QPointF(5, 14), QPointF(12, 5), QPointF(8, 5), QPointF(10, 0)}));
}

void DrawCheck(QPainter& p) {
  p.setPen(QPen(kGood, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // A polyline is not filled, so no brush is needed.
  p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 12), QPointF(14, 3)}));
}

void DrawClock(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(1, 1, 13, 13));
  // Both hands start at the middle of the face, which spans 1 to 14 in each direction and so has
  // its centre at 7.5.
  p.drawLine(QPointF(7.5, 7.5), QPointF(7.5, 3));
  p.drawLine(QPointF(7.5, 7.5), QPointF(11, 9));
}

void DrawTerminal(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(30, 30, 30));
  p.drawRect(0, 1, 15, 12);
  p.setPen(QPen(QColor(120, 230, 120), 1.2));
  p.drawPolyline(QPolygonF({QPointF(3, 4), QPointF(6, 7), QPointF(3, 10)}));
  p.drawLine(QPointF(8, 10), QPointF(12, 10));
}

void DrawKey(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(220, 180, 60));
  p.drawEllipse(QRectF(1, 4, 6, 6));
  p.drawLine(QPointF(7, 7), QPointF(15, 7));
  p.drawLine(QPointF(12, 7), QPointF(12, 10));
  p.drawLine(QPointF(14, 7), QPointF(14, 10));
}

void DrawMagnifier(QPainter& p, const QColor& glass) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(glass);
  p.drawEllipse(QRectF(1, 1, 9, 9));
  p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(9, 9), QPointF(14, 13));
}

void DrawQuestionMark(QPainter& p) {
  QFont font;
  // A size in pixels keeps the mark inside the image whatever the screen's resolution; a size in
  // points would vary with it.
  font.setPixelSize(13);
  font.setBold(true);
  p.setFont(font);
  p.setPen(kAccent);
  p.drawText(QRect(0, 0, kToolWidth, kToolHeight), Qt::AlignCenter, QStringLiteral("?"));
}

void DrawScan(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(200, 200, 210));
  p.drawRect(0, 4, 6, 7);
  // Steps of 3 give radii 3, 6 and 9, so the widest arc reaches x = 14 and stays within the 16
  // pixels.
  DrawWaves(p, QPointF(5, 7.5), 3, kAccent, 1.2);
}

// A plug: `connected` joins the halves, otherwise they stand apart.
void DrawPlug(QPainter& p, const QColor& body, bool connected) {
  // The gap moves the right half from x = 8 to 9.5 and the ends of the two prongs from 7 to 8.5.
  const qreal gap = connected ? 0 : 3;
  p.setPen(QPen(kInk, 1));
  p.setBrush(body);
  p.drawRect(QRectF(1, 4, 5, 7));
  p.drawRect(QRectF(9 + gap / 2 - 1, 4, 5, 7));
  p.drawLine(QPointF(6, 6), QPointF(8 + gap / 2 - 1, 6));
  p.drawLine(QPointF(6, 9), QPointF(8 + gap / 2 - 1, 9));
}

// The three reader states share one plug: grey and apart at the start, green when opened, red and
// apart when closed. A new ToolImage needs a case here, otherwise its icon stays blank.
void DrawToolImage(QPainter& p, ToolImage image) {
  switch (image) {
    case ToolImage::Open:
      return DrawFolder(p);
    case ToolImage::Save:
      return DrawDisk(p);
    case ToolImage::FactoryDefaults:
      return DrawFactoryDefaults(p);
    case ToolImage::RegisterNow:
      return DrawLightning(p);
    case ToolImage::Apply:
      return DrawCheck(p);
    case ToolImage::Timeout:
      return DrawClock(p);
    case ToolImage::Terminal:
      return DrawTerminal(p);
    case ToolImage::Encryption:
      return DrawKey(p);
    case ToolImage::AtrParser:
      return DrawMagnifier(p, QColor(210, 235, 255));
    case ToolImage::ContextHelp:
      return DrawQuestionMark(p);
    case ToolImage::Scan:
      return DrawScan(p);
    case ToolImage::ReaderStart:
      return DrawPlug(p, QColor(200, 200, 210), false);
    case ToolImage::ReaderOpened:
      return DrawPlug(p, kGood, true);
    case ToolImage::ReaderClosed:
      return DrawPlug(p, kBad, false);
  }
}

QPixmap TransparentPixmap(int width, int height) {
  QPixmap pixmap(width, height);
  // A new pixmap has undefined content; the fill clears it and gives it the transparency that lets
  // the toolbar show through.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// --- Macro dialog ------------------------------------------------------------

constexpr int kMacroImageSize = 16;

void DrawOpenFolder(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(220, 175, 70));
  p.drawRect(1, 2, 5, 2);
  p.drawRect(1, 4, 12, 9);
  p.setBrush(QColor(250, 215, 110));
  // The lighter front flap covers the lower part of the back panel, so it comes last.
  p.drawPolygon(QPolygonF({QPointF(1, 13), QPointF(4, 7), QPointF(15, 7), QPointF(13, 13)}));
}

// A sheet of paper: the macro; `written` adds lines of text.
void DrawSheet(QPainter& p, bool written) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({QPointF(3, 1), QPointF(10, 1), QPointF(13, 4), QPointF(13, 15), QPointF(3, 15)}));
  // The folded corner, drawn as an open line over the sheet's cut edge.
  p.drawPolyline(QPolygonF({QPointF(10, 1), QPointF(10, 4), QPointF(13, 4)}));
  if (!written) return;
  p.setPen(QPen(kAccent, 1));
  // Four lines, at y = 6.5, 8.5, 10.5 and 12.5. The half pixel centres the thin pen on a pixel
  // row, which keeps the lines sharp under antialiasing.
  for (int y = 6; y <= 12; y += 2) p.drawLine(QPointF(5, y + 0.5), QPointF(11, y + 0.5));
}

enum class Badge { Add, Rename, Delete };

// The action drawn over the lower right corner of a button's picture.
void DrawBadge(QPainter& p, Badge badge) {
  switch (badge) {
    case Badge::Add:
      p.setPen(QPen(kGood, 2.5, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(8, 11.5), QPointF(15, 11.5));
      p.drawLine(QPointF(11.5, 8), QPointF(11.5, 15));
      return;
    case Badge::Rename:
      p.setPen(QPen(kInk, 1));
      p.setBrush(QColor(250, 170, 40));
      p.drawPolygon(QPolygonF({QPointF(8, 14), QPointF(8.5, 11.5), QPointF(14, 6), QPointF(16, 8),
                               QPointF(10.5, 13.5)}));
      return;
    case Badge::Delete:
      p.setPen(QPen(kBad, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(9, 9), QPointF(15, 15));
      p.drawLine(QPointF(15, 9), QPointF(9, 15));
      return;
  }
}

// An arrow for moving a command; `up` points it upwards.
void DrawArrow(QPainter& p, bool up) {
  // Saved and restored so that the flip does not reach later drawing with the same painter.
  p.save();
  if (!up) {
    // The two calls together map y to 16 - y: the tip at (8, 1) lands on (8, 15), so one polygon
    // serves both directions.
    p.translate(0, kMacroImageSize);
    p.scale(1, -1);
  }
  p.setPen(QPen(kInk, 1));
  p.setBrush(kAccent);
  p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 8), QPointF(11, 8), QPointF(11, 15), QPointF(5, 15),
                           QPointF(5, 8), QPointF(1, 8)}));
  p.restore();
}

enum class ButtonBase { Sheet, Folder, Command, ArrowUp, ArrowDown };

struct MacroButtonPicture {
  ButtonBase base;
  // Empty for the arrows, whose picture already tells the action.
  std::optional<Badge> badge;
};

// Indexed by MacroButtonImage.
constexpr std::array kMacroButtonPictures = {
    MacroButtonPicture{ButtonBase::Sheet, Badge::Add},      MacroButtonPicture{ButtonBase::Sheet, Badge::Rename},
    MacroButtonPicture{ButtonBase::Sheet, Badge::Delete},   MacroButtonPicture{ButtonBase::Folder, Badge::Add},
    MacroButtonPicture{ButtonBase::Folder, Badge::Rename},  MacroButtonPicture{ButtonBase::Folder, Badge::Delete},
    MacroButtonPicture{ButtonBase::Command, Badge::Add},    MacroButtonPicture{ButtonBase::Command, Badge::Rename},
    MacroButtonPicture{ButtonBase::Command, Badge::Delete}, MacroButtonPicture{ButtonBase::ArrowUp, std::nullopt},
    MacroButtonPicture{ButtonBase::ArrowDown, std::nullopt},
};
// With 11 pictures, MoveDown must have the value 10. This catches a button added before MoveDown
// without a picture, but not two that changed places: index 4 is the folder with Rename, whatever
// the enumerator there is called.
static_assert(kMacroButtonPictures.size() == static_cast<std::size_t>(MacroButtonImage::MoveDown) + 1);

void DrawButtonBase(QPainter& p, ButtonBase base) {
  switch (base) {
    case ButtonBase::Sheet:
      return DrawSheet(p, true);
    case ButtonBase::Folder:
      return DrawFolder(p);
    case ButtonBase::Command:
      // The toolbar's terminal picture stands for a command.
      return DrawTerminal(p);
    case ButtonBase::ArrowUp:
      return DrawArrow(p, true);
    case ButtonBase::ArrowDown:
      return DrawArrow(p, false);
  }
}

void DrawMacroButton(QPainter& p, MacroButtonImage image) {
  // The enum value is the index and is not checked, so it must be one of the declared buttons.
  const MacroButtonPicture& picture = kMacroButtonPictures[static_cast<std::size_t>(image)];
  DrawButtonBase(p, picture.base);
  if (picture.badge) DrawBadge(p, *picture.badge);
}

void DrawMacroTreeItem(QPainter& p, MacroTreeImage image) {
  switch (image) {
    case MacroTreeImage::ClosedFolder:
      return DrawFolder(p);
    case MacroTreeImage::OpenFolder:
      return DrawOpenFolder(p);
    case MacroTreeImage::MacroWithCommands:
      return DrawSheet(p, true);
    case MacroTreeImage::MacroWithoutCommands:
      return DrawSheet(p, false);
  }
}

// Shared by the button and tree icons: Image ties the enum to a drawing function that takes the
// painter and that enum.
template <typename Image, typename Draw>
QIcon MacroIcon(Image image, Draw draw) {
  QPixmap pixmap = TransparentPixmap(kMacroImageSize, kMacroImageSize);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p, image);
  return QIcon(pixmap);
}

}  // namespace

QIcon MacroButtonIcon(MacroButtonImage image) { return MacroIcon(image, DrawMacroButton); }

QIcon MacroTreeIcon(MacroTreeImage image) { return MacroIcon(image, DrawMacroTreeItem); }

QIcon ToolIcon(ToolImage image) {
  QPixmap pixmap = TransparentPixmap(kToolWidth, kToolHeight);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  DrawToolImage(p, image);
  return QIcon(pixmap);
}

// Paints a round lamp with a radial gradient, bright in the middle and dark at the rim, in the
// colours of the state.
QPixmap LedPixmap(LedState state) {
  QColor centre;
  QColor rim;
  switch (state) {
    case LedState::Off:
      centre = QColor(40, 90, 40);
      rim = QColor(10, 40, 10);
      break;
    case LedState::Green:
      centre = QColor(150, 255, 150);
      rim = QColor(20, 160, 20);
      break;
    case LedState::Red:
      centre = QColor(255, 160, 160);
      rim = QColor(190, 20, 20);
      break;
  }
  QPixmap pixmap = TransparentPixmap(kLedSize, kLedSize);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Centre and radius are fixed numbers, unlike the ellipse, which follows kLedSize; a new lamp
  // size needs them adjusted as well.
  QRadialGradient gradient(QPointF(7, 7), 10);
  gradient.setColorAt(0, centre);
  gradient.setColorAt(1, rim);
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.setBrush(gradient);
  // The inset of 1.5 on every side leaves room for the outline, which would otherwise be cut off
  // at the pixmap's edge.
  p.drawEllipse(QRectF(1.5, 1.5, kLedSize - 3, kLedSize - 3));
  return pixmap;
}

QPixmap LogoWordMark() {
  QFont font;
  font.setPixelSize(26);
  font.setBold(true);
  const QString name = QStringLiteral("Tagwright");
  // The waves start at x = 8 and their widest radius is 18, so they end near 27 and leave a small
  // space before the name.
  constexpr int kTextLeft = 34;
  // The width is measured with the same font that draws the name, plus 4 pixels of margin, so the
  // name fits whichever font the system supplies.
  QPixmap pixmap = TransparentPixmap(kTextLeft + QFontMetrics(font).horizontalAdvance(name) + 4, 50);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  DrawWaves(p, QPointF(8, 25), 6, kAccent, 2.5);
  p.setFont(font);
  p.setPen(kInk);
  p.drawText(QRect(kTextLeft, 0, pixmap.width() - kTextLeft, 50), Qt::AlignVCenter | Qt::AlignLeft, name);
  return pixmap;
}

QPixmap LogoReader() {
  QPixmap pixmap = TransparentPixmap(100, 50);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient runs from y = 8 to 44, the top and bottom of the reader's body.
  QLinearGradient body(0, 8, 0, 44);
  body.setColorAt(0, QColor(90, 100, 115));
  body.setColorAt(1, QColor(50, 55, 65));
  p.setPen(QPen(kInk, 1));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(4, 8, 40, 36), 5, 5);
  p.setBrush(kGood);
  p.drawEllipse(QRectF(34, 12, 6, 6));
  // The waves start at x = 44, the body's right edge, and reach 65, about where the card begins.
  DrawWaves(p, QPointF(44, 26), 7, kAccent, 2);
  // DrawWaves has switched the brush off, so the card needs a new one; its outline keeps the
  // waves' pen.
  p.setBrush(QColor(245, 245, 235));
  p.save();
  // Moving the origin to the card's middle first makes the rotation turn the card about itself.
  // The rectangle is therefore given around (0, 0), and the negative angle tilts it anticlockwise.
  p.translate(76, 26);
  p.rotate(-12);
  p.drawRoundedRect(QRectF(-10, -15, 20, 30), 3, 3);
  p.restore();
  return pixmap;
}

QIcon ApplicationIcon() {
  QPixmap pixmap = TransparentPixmap(32, 32);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Without this the default pen would draw an outline around the square.
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  // The widest arc has radius 21 and ends at x = 27, inside the square's right edge at 31.
  DrawWaves(p, QPointF(6, 16), 7, Qt::white, 3);
  return QIcon(pixmap);
}
