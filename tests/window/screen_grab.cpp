// sorv_screen_grab OUTPUT.png [X,Y ...]: saves the whole screen of $DISPLAY
// as a picture, once it is more than one colour and every point X,Y given is
// white; gives up after five seconds with exit status 1.
#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <cstdio>
#include <vector>

namespace {

bool oneColour(const QImage& image) {
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != first) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [X,Y ...]\n", argv[0]);
    return 2;
  }
  std::vector<QPoint> white;
  for (int i = 2; i < argc; ++i) {
    const QStringList xy = QString::fromLocal8Bit(argv[i]).split(u',');
    white.emplace_back(xy.value(0).toInt(), xy.value(1).toInt());
  }

  QElapsedTimer waited;
  waited.start();
  QString why;
  do {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (screen.isNull()) {
      why = QStringLiteral("the screen could not be grabbed");
    } else if (oneColour(screen)) {
      why = QStringLiteral("the screen is a single colour");
    } else {
      why.clear();
      for (const QPoint& point : white) {
        if (screen.pixelColor(point) != QColor(Qt::white)) {
          why = QStringLiteral("(%1,%2) is %3, not white")
                    .arg(point.x())
                    .arg(point.y())
                    .arg(screen.pixelColor(point).name());
        }
      }
    }
    if (!screen.isNull() && (why.isEmpty() || waited.elapsed() > 5000)) {
      if (!screen.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
      }
    }
    if (why.isEmpty()) return 0;
    QThread::msleep(100);
  } while (waited.elapsed() <= 5000);
  std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
  return 1;
}
