#include "About.h"

#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>

namespace tarsel::ip {

namespace {

QFont arial_pixels(int pixels)
{
    QFont font("Arial");
    font.setPixelSize(pixels);
    return font;
}

QLabel* add_label(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    return label;
}

} // namespace

QIcon program_icon_image()
{
    return QIcon(":/tarselip/tarselip.png");
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutBox");
    setWindowTitle("About This Application");
    setWindowIcon(program_icon_image());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(arial_pixels(12));
    setFixedSize(256, 218);
    setModal(false);
    setAttribute(Qt::WA_QuitOnClose, false);

    build_panel();
    build_memo();

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(95, 188, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    // Centred on the screen once, where it stays however often it is shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// The white panel with the icon, the program's name, version and maker.
void TAboutBox::build_panel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 0, 257, 105);
    // Box + Sunken: a lowered outer and a raised inner bevel.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(24, 32, 32, 32);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(program_icon_image().pixmap(64, 64));

    Label_ProductName = add_label(Panel1, "Label_ProductName", "Intermediary Processor for", 48, 8);
    Label_ProductName->setFont(arial_pixels(16));
    Version = add_label(Panel1, "Version", "Tarsel Method", 90, 32);
    Version->setFont(arial_pixels(16));
    Comments = add_label(Panel1, "Comments", "Version 1.0", 104, 56);
    Comments->setWordWrap(true);
    maker = add_label(Panel1, "Maker", "The Tarsel toolkit project", 23, 80);
    maker->setFixedSize(222, 15);
    for (QLabel* label : {Label_ProductName, Version, Comments})
        label->adjustSize();
}

// What the two pictures are for, centred in five fixed lines.
void TAboutBox::build_memo()
{
    Memo1 = new QTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(0, 112, 257, 65);
    Memo1->setReadOnly(true);
    Memo1->setFrameStyle(QFrame::NoFrame);
    QPalette face = Memo1->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    Memo1->setPalette(face);
    // Compatibility: the memo reads as users know it, its typos included.
    Memo1->setPlainText("This program read outputs of the main \n"
                        "processor Tarsel.exe and makes two bitmap \n"
                        "files: hue and saturation files. They are \n"
                        "combined by a Painting software to visualize\n"
                        "the object function of stress inversioin. ");
    // Five lines of a 12-pixel font in 65 pixels: each line as it stands, 13
    // pixels apart, with no margin and no scroll bar taking room from them.
    Memo1->setLineWrapMode(QTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->document()->setDocumentMargin(0);
    QTextCursor all(Memo1->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLineHeight(13, QTextBlockFormat::FixedHeight);
    all.mergeBlockFormat(centred);
}

void TAboutBox::OKButtonClick()
{
    hide();
}

} // namespace tarsel::ip
