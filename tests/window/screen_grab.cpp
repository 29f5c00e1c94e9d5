// sorv_screen_grab OUTPUT.png [X,Y | X,Y,W,H ...]: saves the whole screen of
// $DISPLAY as a picture, once it is more than one colour, every point X,Y
// given is white and every area X,Y,W,H given holds a pixel that is not
// (something was drawn there); gives up after five seconds with exit status 1.
#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <cstdio>
#include <vector>

namespace {

// Polls the primary screen every 100 ms until a grab passes every check, then writes it: main
// turns arguments into white points and inked areas, and inked returns true at the first non-white
// pixel in the area, edges included.
bool inked(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) != QColor(Qt::white)) return true;
    }
  }
  return false;
}

// Compares each pixel with the one at (0,0), so the image must not be null; main checks that
// first.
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
  std::vector<QRect> drawn;
  for (int i = 2; i < argc; ++i) {
    const QStringList numbers = QString::fromLocal8Bit(argv[i]).split(u',');
    // Four numbers make an area; any other count makes a point, with missing numbers read as 0, so
    // "7" becomes (7,0).
    if (numbers.size() == 4) {
      drawn.emplace_back(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
    } else {
      white.emplace_back(numbers.value(0).toInt(), numbers.value(1).toInt());
    }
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
      // An empty `why` means the grab passed; each failing check overwrites it, so only the last
      // failure is reported.
      for (const QPoint& point : white) {
        if (screen.pixelColor(point) != QColor(Qt::white)) {
          why = QStringLiteral("(%1,%2) is %3, not white")
                    .arg(point.x())
                    .arg(point.y())
                    .arg(screen.pixelColor(point).name());
        }
      }
      for (const QRect& area : drawn) {
        if (!inked(screen, area)) {
          why = QStringLiteral("nothing was drawn in %1,%2 %3x%4")
                    .arg(area.x())
                    .arg(area.y())
                    .arg(area.width())
                    .arg(area.height());
        }
      }
    }
    // Past 5000 ms the grab is saved even though a check still fails, so a failed run leaves the
    // picture behind; the loop then ends.
    if (!screen.isNull() && (why.isEmpty() || waited.elapsed() > 5000)) {
      if (!screen.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
      }
    }
    if (why.isEmpty()) return 0;
    QThread::msleep(100);
  } while (waited.elapsed() <= 5000);
  // Only reached once time is up, printing the last failure seen.
  std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
  return 1;
}
