// make_icon FOLDER: writes tarselip.png, the program icon of TarselIP, into
// FOLDER. The icon is a small net as the program draws them: a white circle
// with a black rim and a cloud of square marks, red where the candidates
// crowd and blue at the fringe. The picture is checked in beside this file;
// rebuild it with  cmake --build BUILD --target regenerate_icon
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tarsel::ip {

namespace {

QImage draw_icon()
{
    constexpr int icon_size = 256;
    constexpr double centre = icon_size / 2.0;
    constexpr double radius = 112;
    QImage icon(icon_size, icon_size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(centre, centre), radius, radius);

        // A fixed generator, so the icon is the same on every run.
        std::uint32_t state = 1;
        auto draw = [&state] {
            state = state * 134775813u + 1u;
            return state / 4294967296.0;
        };
        // The cloud: marks around a point north-east of the centre, more of them
        // near it; the colour runs from red (close) to blue (far).
        const QPointF focus(centre + 22, centre - 18);
        for (int k = 0; k < 900; ++k) {
            const double r = 78 * std::pow(draw(), 1.6);
            const double a = 2 * 3.14159265358979 * draw();
            const QPointF at = focus + QPointF(r * std::cos(a), 0.8 * r * std::sin(a));
            if (std::hypot(at.x() - centre, at.y() - centre) > radius - 12)
                continue;
            p.setBrush(QColor::fromHsvF(0.66 * std::min(1.0, r / 78), 0.9, 0.95));
            p.drawRect(QRectF(at.x() - 4, at.y() - 4, 8, 8));
        }

        QPen rim(Qt::black, 12);
        p.setPen(rim);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(centre, centre), radius, radius);
        // North tick.
        p.drawLine(QPointF(centre, centre - radius - 10), QPointF(centre, centre - radius + 14));
    }
    return icon;
}

} // namespace

} // namespace tarsel::ip

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_icon FOLDER\n");
        return 2;
    }
    const QImage icon = tarsel::ip::draw_icon();
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath("tarselip.png");
    if (!icon.save(path, "PNG")) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
