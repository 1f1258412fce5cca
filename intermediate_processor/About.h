// The About box of TarselIP: what the program is, who makes it, and what its
// two pictures are for. It is shown without being modal and hidden by OK.
#pragma once

#include <QDialog>

class QFrame;
class QIcon;
class QLabel;
class QPushButton;
class QTextEdit;

namespace tarsel::ip {

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* Label_ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QLabel* maker = nullptr;
    QTextEdit* Memo1 = nullptr;
    QPushButton* OKButton = nullptr;

    void OKButtonClick();

private:
    void build_panel();
    void build_memo();
};

// The program icon, from the program's resources.
QIcon program_icon_image();

} // namespace tarsel::ip
