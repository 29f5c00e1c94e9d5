#include "window/key_box.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>
#include <QToolButton>

namespace sorv {
namespace {

// An eye drawn in a 16 × 16 grid; `struckOut` adds the bar that means
// "hide". Drawn here rather than taken from the icon theme, which a bare
// desktop may not have.
QIcon eyeIcon(const QColor& ink, bool struckOut) {
  QIcon icon;
  for (int side : {16, 24, 32, 48, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 16.0, side / 16.0);
    painter.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    QPainterPath lids;
    lids.moveTo(1.5, 8);
    lids.quadTo(8, 1.0, 14.5, 8);
    lids.quadTo(8, 15.0, 1.5, 8);
    painter.drawPath(lids);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(8, 8), 2.3, 2.3);
    if (struckOut) {
      painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
    }
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Masks each character with a narrow bullet (U+2022). The style's own mask,
// a black circle one em wide in a Japanese face, leaves room in the box for
// barely five of a key's ten characters.
class NarrowMaskStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }
};

}  // namespace

KeyBox::KeyBox(QWidget* parent) : QLineEdit(parent) {
  auto* style = new NarrowMaskStyle;
  style->setParent(this);
  setStyle(style);
  echoToggle_ =
      addAction(eyeIcon(palette().color(QPalette::Text), false), QLineEdit::TrailingPosition);
  echoToggle_->setObjectName(QStringLiteral("Text2EchoToggle"));
  echoToggle_->setCheckable(true);
  connect(echoToggle_, &QAction::toggled, this, &KeyBox::showEcho);

  setAccessibleName(QStringLiteral("キー"));
  setAccessibleDescription(QStringLiteral(
      "暗号ファイルの保存と読込に使うキー。半角１０文字以内。ふだんは伏せ字で表示されます。"));
  // The box draws the action as a tool button of its own; that button is
  // what a screen reader meets, as a check box. Its name stays "show" while
  // being checked tells that the key is shown: had the name turned into
  // "hide" too, "hide, checked" would be read while the key is in view.
  if (QToolButton* button = echoToggleButton()) {
    button->setAccessibleName(QStringLiteral("キーを表示"));
    button->setAccessibleDescription(
        QStringLiteral("オンにするとキーを文字のまま表示し、オフにすると伏せ字に戻します。"));
  }
  showEcho(false);
}

QToolButton* KeyBox::echoToggleButton() const {
  for (QObject* shown : echoToggle_->associatedObjects()) {
    if (auto* button = qobject_cast<QToolButton*>(shown)) return button;
  }
  return nullptr;
}

void KeyBox::showEcho(bool shown) {
  setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  // The icon shows what a click will do.
  echoToggle_->setIcon(eyeIcon(palette().color(QPalette::Text), shown));
  echoToggle_->setToolTip(shown ? QStringLiteral("キーを隠す") : QStringLiteral("キーを表示する"));
}

}  // namespace sorv
