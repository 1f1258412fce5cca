#include "batch.h"

#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <system_error>

#include "common/error.h"
#include "net_loading.h"
#include "net_state.h"
#include "open_command.h"

namespace tarsel::ip {

namespace {

// The view of a run without a window: stages and progress are not shown,
// messages are printed after the name of the file they concern.
class BatchView : public OpenCommandView {
public:
    explicit BatchView(std::ostream& err) : err_(err) {}
    void set_file(const std::string& file) { file_ = file; }
    void set_stage(const std::string&) override {}
    void set_progress1(int) override {}
    void raise_progress1() override {}
    void set_progress2_max(int) override {}
    void set_progress2(int) override {}
    void show_message(const std::string& text) override { err_ << file_ << ": " << text << '\n'; }
    void ShowFileNames(const std::string&, const std::string&, const std::string&) override {}
    void show_picture(const Picture&) override {}

private:
    std::ostream& err_;
    std::string file_;
};

} // namespace

std::string usage_text()
{
    return "Usage: TarselIP --batch [--wulff] FILE.cdm ...\n"
           "\n"
           "Draws the hue and saturation pictures of each CDM result file written by\n"
           "Tarsel, without opening a window, and saves them beside the file as\n"
           "FILE_hue.bmp and FILE_sat.bmp (an existing picture of that name is replaced).\n"
           "The hue picture marks every grid point's sigma1 axis (left net) and sigma3\n"
           "axis (right net) in the colour of its stress ratio; the saturation picture\n"
           "puts the same marks in the grey level of its fitness. FILE_hsv.png combines\n"
           "the two, one as hue and the other as saturation, to show the objective\n"
           "function of the inversion: the best states in full colour, the worst white.\n"
           "\n"
           "  --wulff   equal-angle (Wulff) nets instead of equal-area (Schmidt) nets\n"
           "  --help    this text\n"
           "\n"
           "The templates RBW.bmp and GRY.bmp are taken from the folder of TarselIP.\n"
           "Messages go to standard error. The exit status is 0 when every file gave\n"
           "both pictures, 1 when any file failed and 2 for a wrong command line or\n"
           "when two pictures of the run would be one file, or one would be a CDM file\n"
           "of the run (nothing is drawn then).\n";
}

namespace {

// What the words after --batch ask for.
struct BatchWords {
    Projection projection = Projection::schmidt;
    std::vector<std::string> files;
};

// The words read, or nothing after telling err what is wrong with them.
std::optional<BatchWords> read_words(const std::vector<std::string>& args, std::ostream& err)
{
    BatchWords words;
    bool options_ended = false;
    for (const std::string& a : args) {
        if (!options_ended && a == "--wulff") {
            words.projection = Projection::wulff;
        } else if (!options_ended && a == "--") {
            options_ended = true;
        } else if (!options_ended && a.size() > 1 && a[0] == '-') {
            err << "TarselIP: unknown option " << a << "\n" << usage_text();
            return std::nullopt;
        } else {
            words.files.push_back(a);
        }
    }
    if (words.files.empty()) {
        err << "TarselIP: no CDM file given\n" << usage_text();
        return std::nullopt;
    }
    return words;
}

// The open command on one file named on the command line. Returns whether
// both pictures were saved.
// The file's full path, as the open command takes it.
std::string absolute_name(const std::string& file)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return ec ? file : absolute.string();
}

bool open_file(NetState& state, const std::string& file, Projection projection, BatchView& view, std::ostream& out,
               std::ostream& err)
{
    view.set_file(file);
    const std::string cdm = absolute_name(file);
    // The one place the batch mode catches what ends a command, message or
    // error alike, and tells it after the file's name.
    try {
        run_open_command(state, cdm, projection, view);
        out << file << ": wrote " << state.HueFileName << ", " << state.SatFileName << " and " << state.HsvFileName
            << '\n';
        return true;
    } catch (const Error& e) {
        err << file << ": " << e.message << '\n';
    } catch (const std::exception& e) {
        err << file << ": " << e.what() << '\n';
    }
    return false;
}

namespace fs = std::filesystem;

// Whether two names are one file: two links to it, or, for a picture not
// made yet, the same folder and name once links and dots are resolved.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    std::error_code ec_a, ec_b;
    const fs::path canonical_a = fs::weakly_canonical(a, ec_a), canonical_b = fs::weakly_canonical(b, ec_b);
    if (ec_a || ec_b)
        return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
    return canonical_a == canonical_b;
}

// One picture the run would write: its name spelled from the CDM file's as
// given, and as the open command makes it (from the full path).
struct PlannedPicture {
    std::string cdm, name, full_name;
};

std::vector<PlannedPicture> planned_pictures(const std::vector<std::string>& files)
{
    std::vector<PlannedPicture> pictures;
    for (const std::string& file : files) {
        const PictureNames given = picture_names(file), full = picture_names(absolute_name(file));
        pictures.push_back({file, given.hue, full.hue});
        pictures.push_back({file, given.sat, full.sat});
        pictures.push_back({file, given.hsv, full.hsv});
    }
    return pictures;
}

// Why the run cannot draw, or nothing: no two of its pictures may be one
// file (the second would replace the first), and none may be one of its CDM
// files.
std::optional<std::string> refusal(const std::vector<std::string>& files)
{
    const std::vector<PlannedPicture> pictures = planned_pictures(files);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const PlannedPicture& p = pictures[i];
        for (const std::string& file : files)
            if (same_file(p.full_name, absolute_name(file)))
                return p.cdm + " would write " + p.name + " over " + file + ", a CDM file of this run";
        for (std::size_t k = 0; k < i; ++k) {
            const PlannedPicture& earlier = pictures[k];
            if (same_file(p.full_name, earlier.full_name))
                return earlier.cdm + " and " + p.cdm + " would both write " + earlier.name +
                       (p.name == earlier.name ? std::string() : " (as " + p.name + ")");
        }
    }
    return std::nullopt;
}

} // namespace

int run_batch(const std::vector<std::string>& args, const std::string& template_folder, std::ostream& out,
              std::ostream& err)
{
    const std::optional<BatchWords> words = read_words(args, err);
    if (!words)
        return 2;
    if (const std::optional<std::string> why = refusal(words->files)) {
        err << "TarselIP: " << *why << '\n';
        return 2;
    }
    // Heap: the entry table is far too large for the stack.
    std::unique_ptr<NetState> state;
    try {
        state = std::make_unique<NetState>();
    } catch (const std::bad_alloc&) {
        for (const std::string& file : words->files)
            err << file << ": There was not enough memory to draw the pictures of " << absolute_name(file) << ".\n";
        return 1;
    }
    state->ProgramFolder = template_folder;
    BatchView view(err);
    bool all_saved = true;
    for (const std::string& file : words->files)
        all_saved = open_file(*state, file, words->projection, view, out, err) && all_saved;
    return all_saved ? 0 : 1;
}

} // namespace tarsel::ip
