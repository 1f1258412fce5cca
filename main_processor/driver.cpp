#include "driver.h"

#include "cdm_file.h"
#include "fatal_error.h"
#include "free_form.h"
#include "inversion.h"
#include "weight_menu.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>

namespace tarsel {

namespace fs = std::filesystem;

namespace {

// Compatibility: said also when the result file's choice is cancelled, as it always was.
const char* const no_data_file_text = " No data file specified --- Execution terminated.\n";

// The default extension that a typed name without one receives.
// Compatibility: the file choice always gave a name without one the extension txt.
const char* const default_extension = ".txt";

void write_banner(std::ostream& out)
{
    out << "\n\n\n";
    out << "   The Main Processor for Tarsel Method\n";
    out << "\n";
    out << "   Written by the Tarsel developers\n";
    out << "   Structural Geology Toolkit Project\n";
    out << "   Free software for field geologists\n";
    out << "\n";
}

std::string trim_blanks(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool has_extension(const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    return name.find('.') != std::string::npos;
}

std::string with_default_extension(const std::string& path)
{
    return has_extension(path) ? path : path + default_extension;
}

// The reason a name cannot be chosen, or nothing: it must fit the 300
// characters a name may have (a longer one is refused rather than cut, which
// could make it another file's name), its folder must exist, and it must not
// be a folder.
std::optional<std::string> refusal(const std::string& path)
{
    std::error_code ec;
    if (path.size() > file_name_length)
        return " The name has more than 300 characters; type a shorter one.";
    const fs::path folder = fs::path(path).parent_path();
    if (!fs::is_directory(folder, ec))
        return " The folder " + folder.string() + " does not exist; type another name.";
    if (fs::is_directory(path, ec))
        return " " + path + " is a folder; type a file name.";
    return std::nullopt;
}

// The same, for a result file: nor may it be the data file itself (under
// any name, a link's included), which the results would replace.
std::optional<std::string> result_refusal(const std::string& path, const std::string& data_file_name)
{
    if (auto why = refusal(path))
        return why;
    std::error_code ec;
    if (fs::equivalent(path, data_file_name, ec))
        return " " + path + " is the data file; type another name for the results.";
    return std::nullopt;
}

} // namespace

std::string full_path_of(const std::string& reply)
{
    std::string path = trim_blanks(reply);
    if (path == "~" || path.rfind("~/", 0) == 0) {
        if (const char* home = std::getenv("HOME"))
            path = std::string(home) + path.substr(1);
    }
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(path), ec);
    if (ec)
        full = fs::path(path);
    return full.lexically_normal().string();
}

std::optional<std::string> select_data_file(LineInput& in, std::ostream& out)
{
    for (;;) {
        in.prompt("   Fault-slip data file: ");
        auto reply = in.next_line();
        if (!reply || trim_blanks(*reply).empty()) {
            out << no_data_file_text;
            return std::nullopt;
        }
        std::string path = full_path_of(*reply);
        // A name that exists as typed is taken whole; otherwise the default
        // extension is tried, as the name of a new file would get it.
        std::error_code ec;
        if (!fs::exists(path, ec))
            path = full_path_of(with_default_extension(path));
        if (auto why = refusal(path)) {
            out << *why << "\n";
            continue;
        }
        return path;
    }
}

std::string proposed_result_name(const std::string& data_file_name)
{
    fs::path name(data_file_name);
    std::string extension = name.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".cdm")
        return (name.parent_path() / (name.stem().string() + "_result.cdm")).string();
    return name.replace_extension(".cdm").string();
}

std::optional<std::string> select_result_file(LineInput& in, std::ostream& out, const std::string& data_file_name)
{
    const std::string proposed = proposed_result_name(data_file_name);
    for (;;) {
        in.prompt("   CDM result file [" + proposed + "]: ");
        auto reply = in.next_line();
        if (!reply) {
            out << no_data_file_text;
            return std::nullopt;
        }
        std::string path =
            trim_blanks(*reply).empty() ? proposed : full_path_of(with_default_extension(trim_blanks(*reply)));
        if (auto why = result_refusal(path, data_file_name)) {
            out << *why << "\n";
            continue;
        }
        return path;
    }
}

int CDM_execute(const std::string& data_file_name, AtomicFile& result_file, LineInput& in, std::ostream& out,
                std::ostream& err)
{
    try {
        InversionOptions options;
        options.weight_number = determine_weightfunc(in, out);
        options.progress.told = [&out](const std::string& lines) { out << lines << std::flush; };
        CDM_inversion(data_file_name, result_file, options);
        return EXIT_SUCCESS;
    } catch (const Error& error) {
        report_fatal_error(error, in, out, err);
        return exit_fatal;
    }
}

namespace {

// Whether an existing result file may be replaced.
bool rewrite_confirmed(LineInput& in, std::ostream& out)
{
    out << "   Specified file to save already exists. \n";
    in.prompt("  Do you really want to rewrite it?  < y / n > ");
    FreeFormReader reader(in);
    const auto reply = reader.read_values(1);
    // A reply that supplies no value, or no reply at all, is no consent.
    const auto answer = reply ? to_character(reply->front()) : std::nullopt;
    return answer && (*answer == 'y' || *answer == 'Y');
}

} // namespace

int run_tarsel(LineInput& in, std::ostream& out, std::ostream& err)
{
    write_banner(out);
    const auto data_file_name = select_data_file(in, out);
    if (!data_file_name)
        return EXIT_SUCCESS;
    const auto result_file_name = select_result_file(in, out, *data_file_name);
    if (!result_file_name)
        return EXIT_SUCCESS;

    std::error_code ec;
    if (!fs::is_regular_file(*data_file_name, ec)) {
        out << "   Specified data file not found --- Execution terminated.\n";
        return exit_fatal;
    }
    if (fs::exists(*result_file_name, ec) && !rewrite_confirmed(in, out))
        return EXIT_SUCCESS;
    // The result file's place is taken now, so that a folder or a file that
    // cannot be written is told before the run rather than after it.
    std::unique_ptr<AtomicFile> result_file;
    try {
        result_file = open_result_file(*result_file_name);
    } catch (const Error& error) {
        report_fatal_error(error, in, out, err);
        return exit_fatal;
    }
    out << "   Load fault-slip data from the file \n";
    out << "     " << *data_file_name << "\n";
    out << "   Save results to the file \n";
    out << "     " << *result_file_name << "\n";
    return CDM_execute(*data_file_name, *result_file, in, out, err);
}

} // namespace tarsel
