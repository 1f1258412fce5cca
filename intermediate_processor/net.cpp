#include "net.h"

#include <QFileDialog>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPixmap>

#include <cstring>

#include "About.h"

namespace tarsel::ip {

QImage to_qimage(const Picture& picture)
{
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
    if (OpenDialog1->exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = OpenDialog1->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

void TFormNet::show_picture(const Picture& picture)
{
    shown_ = to_qimage(picture);
    Image->setPixmap(QPixmap::fromImage(shown_));
    repaint();
}

} // namespace tarsel::ip
