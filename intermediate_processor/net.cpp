#include "net.h"

#include <QFileDialog>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPixmap>

#include <cstring>

#include "About.h"

QImage ToQImage(const Picture& picture)
{
    QImage image(picture.Width, picture.Height, QImage::Format_Indexed8);
    QList<QRgb> table;
    table.reserve(qsizetype(picture.ColourTable.size()));
    for (const PaletteColour& c : picture.ColourTable)
        table.push_back(qRgb(c.Red, c.Green, c.Blue));
    image.setColorTable(table);
    // QImage rows are padded to four bytes, the picture's are not: copy by row.
    for (int y = 0; y < picture.Height; ++y)
        std::memcpy(image.scanLine(y), picture.Pixels.data() + std::size_t(y) * std::size_t(picture.Width),
                    std::size_t(picture.Width));
    return image;
}

TFormNet::TFormNet(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      state_(std::make_unique<NetState>())
{
    setObjectName("FormNet");
    setWindowTitle("Load RBW");
    setWindowIcon(ProgramIconImage());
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

    ChooseCdmFile = [this] { return RunOpenDialog(); };
}

TFormNet::~TFormNet() = default;

QString TFormNet::RunOpenDialog()
{
    if (OpenDialog1->exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = OpenDialog1->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

void TFormNet::ShowPicture(const Picture& picture)
{
    shown_ = ToQImage(picture);
    Image->setPixmap(QPixmap::fromImage(shown_));
    repaint();
}
