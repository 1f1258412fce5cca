/*
 * Turns the core's pictures into QImages and shows them in a fixed-size window, which also runs
 * the dialog that picks a CDM file. While a command runs, show_picture puts each stage's picture
 * straight on screen. At its end keep stores three finished pictures, and show_kept later brings
 * one of them back without drawing it anew. Both ways of showing set shown_, so it holds the
 * picture in its own size even when the label shows it scaled.
 */
#include "net.h"

#include <QFileDialog>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPainter>
#include <QPixmap>

#include <cstring>

#include "About.h"

namespace tarsel::ip {

QImage to_qimage(const Picture& picture)
{
    // Each pixel byte is an index into the colour table, so the bytes are copied unchanged and the
    // table must keep the picture's order.
    QImage image(picture.width, picture.height, QImage::Format_Indexed8);
    QList<QRgb> table;
    table.reserve(qsizetype(picture.colour_table.size()));
    for (const PaletteColour& c : picture.colour_table)
        table.push_back(qRgb(c.red, c.green, c.blue));
    image.setColorTable(table);
    // QImage rows are padded to four bytes, the picture's are not: copy by row.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.pixels.data() + std::size_t(y) * std::size_t(picture.width),
                    std::size_t(picture.width));
    return image;
}

// Needs no colour table: each pixel takes four bytes, so rows carry no padding.
QImage to_qimage(const RgbPicture& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.pixels.data() + std::size_t(y) * std::size_t(picture.width),
                    std::size_t(picture.width) * 4);
    return image;
}

TFormNet::TFormNet(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      state_(std::make_unique<NetState>())
{
    setObjectName("FormNet");
    // Compatibility: the picture window's caption as users know it.
    setWindowTitle("Load RBW");
    setWindowIcon(program_icon_image());
    QFont font("Arial");
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(773, 389);
    move(10, 99);
    // Closing this window only hides it; the main window alone ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    Image = new QLabel(this);
    Image->setObjectName("Image");
    Image->setGeometry(0, 0, 770, 385);
    Image->setScaledContents(true);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilter("CDM file (*.cdm)");

    choose_cdm_file = [this] { return run_open_dialog(); };
}

TFormNet::~TFormNet() = default;

QString TFormNet::run_open_dialog()
{
    // Cancelling gives an empty text, which the caller takes as no file chosen.
    if (OpenDialog1->exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = OpenDialog1->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

void TFormNet::show_picture(const Picture& picture)
{
    shown_ = to_qimage(picture);
    Image->setPixmap(QPixmap::fromImage(shown_));
    // repaint draws at once, where update would wait for an event loop that is not running during
    // the command.
    repaint();
}

void TFormNet::keep(const Picture& hue, const Picture& sat, const RgbPicture& combined)
{
    // The slots follow the order of Kept, which show_kept casts to an index; change both together.
    kept_[0] = to_qimage(hue);
    kept_[1] = to_qimage(sat);
    kept_[2] = to_qimage(combined);
}

void TFormNet::forget_kept()
{
    for (QImage& image : kept_)
        image = QImage();
}

void TFormNet::show_kept(Kept which)
{
    const QImage& image = kept_[int(which)];
    // A null image means nothing is kept, so the picture on screen stays.
    if (image.isNull())
        return;
    shown_ = image;
    // The combined picture is taller (its title band): kept in proportion
    // on a white ground of the window's size rather than stretched.
    QPixmap pixmap = QPixmap::fromImage(shown_);
    if (shown_.size() != Image->size()) {
        QImage ground(Image->size(), QImage::Format_RGB32);
        ground.fill(Qt::white);
        // For example, a 770 x 550 picture shrinks to 539 x 385 in the 770 x 385 label and is
        // drawn at x = 115, y = 0.
        const QImage scaled = shown_.scaled(Image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&ground);
        painter.drawImage((ground.width() - scaled.width()) / 2, (ground.height() - scaled.height()) / 2, scaled);
        painter.end();
        pixmap = QPixmap::fromImage(ground);
    }
    Image->setPixmap(pixmap);
    repaint();
}

} // namespace tarsel::ip
