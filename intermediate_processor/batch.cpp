#include "batch.h"

#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/file_key.h"
#include "hsv_picture.h"
#include "net_loading.h"
#include "net_state.h"
#include "open_command.h"

namespace tarsel::ip {

namespace {

// The view of a run without a window: stages and progress are not shown,
// messages are printed after the name of the file they concern.
class BatchView : public QuietView {
public:
    explicit BatchView(std::ostream& err) : err_(err) {}
    void set_file(const std::string& file) { file_ = file; }
    void show_message(const std::string& text) override { err_ << file_ << ": " << text << '\n'; }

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

// The file's full path, as the open command takes it.
std::string absolute_name(const std::string& file)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return ec ? file : absolute.string();
}

// The open command on one file named on the command line. Returns whether
// both pictures were saved.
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

// Why the run cannot draw, or nothing: no two of its pictures may be one
// file (the second would replace the first), and none may be one of its CDM
// files. Each name is looked up once, so that a run over thousands of files
// is checked at once.
std::optional<std::string> refusal(const std::vector<std::string>& files)
{
    std::map<FileKey, std::string> cdm_files;
    for (const std::string& file : files)
        cdm_files.emplace(file_key(absolute_name(file)), file);
    // Each picture written so far: the CDM file it is of, and its name as
    // spelled from that file's.
    std::map<FileKey, std::pair<std::string, std::string>> pictures;
    for (const std::string& file : files) {
        const PictureNames given = picture_names(file), full = picture_names(absolute_name(file));
        for (const auto& [name, full_name] :
             {std::pair(given.hue, full.hue), std::pair(given.sat, full.sat), std::pair(given.hsv, full.hsv)}) {
            const FileKey key = file_key(full_name);
            if (const auto cdm = cdm_files.find(key); cdm != cdm_files.end())
                return file + " would write " + name + " over " + cdm->second + ", a CDM file of this run";
            const auto [earlier, added] = pictures.emplace(key, std::pair(file, name));
            if (!added) {
                const auto& [earlier_file, earlier_name] = earlier->second;
                return earlier_file + " and " + file + " would both write " + earlier_name +
                       (name == earlier_name ? std::string() : " (as " + name + ")");
            }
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
    tell_missing_glyphs(err);
    return all_saved ? 0 : 1;
}

} // namespace tarsel::ip
