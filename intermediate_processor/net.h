// The picture window of TarselIP: it holds the loaded CDM entries and the
// last picture (a NetState), shows that picture scaled, and owns the open
// dialog through which the user picks a CDM file. Loading and drawing are done
// by tarsel_ip_core; this window only shows what they make.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "net_state.h"

class QFileDialog;
class QLabel;

namespace tarsel::ip {

class TFormNet : public QWidget {
    Q_OBJECT

public:
    explicit TFormNet(QWidget* parent = nullptr);
    ~TFormNet() override;

    // The picture of the last picture stage, shown stretched over the window.
    QLabel* Image = nullptr;
    // Asks for a CDM file; filter "CDM file (*.cdm)".
    QFileDialog* OpenDialog1 = nullptr;

    // Asks the user for the CDM file to open and gives its full path, or an
    // empty text when the user cancelled. By default it runs OpenDialog1 as a
    // modal dialog; tests and scripted runs put their own answer here.
    std::function<QString()> choose_cdm_file;

    // Entries, extremes, file names and template folder, kept between commands.
    NetState& state() { return *state_; }
    const NetState& state() const { return *state_; }

    // Puts the picture into Image and repaints the window at once, so the
    // picture is seen while the open command still runs.
    void show_picture(const Picture& picture);
    // The picture last shown, in its own size and colours (null before any).
    const QImage& shown_picture() const { return shown_; }

    // The three pictures of the last load, which the View menu chooses
    // among; show_kept shows one of them (nothing before any load).
    enum class Kept { hue, sat, combined };
    void keep(const Picture& hue, const Picture& sat, const RgbPicture& combined);
    void show_kept(Kept which);
    // Forgets them: a new load has begun, and View shows nothing older.
    void forget_kept();

private:
    QString run_open_dialog();

    // On the heap: the entry table alone is 1.4 MB.
    std::unique_ptr<NetState> state_;
    QImage shown_;
    QImage kept_[3];
};

// A picture with a colour table as an indexed QImage of the same size and
// colours.
QImage to_qimage(const Picture& picture);
QImage to_qimage(const RgbPicture& picture);

} // namespace tarsel::ip
