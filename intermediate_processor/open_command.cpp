/*
 * Runs the open command from loading to the combined picture, passing everything through NetState
 * and telling its stages to the view. Loading must come first, because it sets the entries and
 * file names that the drawing steps use. Failures leave as Error, including lack of memory. Two
 * helpers find a path's file name and the program's folder.
 */
#include "open_command.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "common/error.h"
#include "hsv_picture.h"
#include "net_loading.h"
#include "net_pictures.h"

namespace tarsel::ip {

namespace {

void end_progress(OpenCommandView& view)
{
    view.set_progress1(0);
    view.set_progress2(0);
}

} // namespace

namespace {

void load_and_draw(NetState& state, const std::string& cdm_file_name, Projection projection, OpenCommandView& view)
{
    view.set_stage(" Loading data");
    LoadCdmFile(state, cdm_file_name, view);
    view.ShowFileNames(state.CdmFileName, state.HueFileName, state.SatFileName);
    // Loading stays outside this block, so a format error there does not reset the stage bar.
    try {
        view.set_stage(" Drawing Hue File");
        DrawHuePicture(state, projection, view);
        // A copy, because DrawSatPicture replaces state.image and the combined picture needs both.
        const Picture hue = state.image;
        view.set_stage(" Drawing Sat File");
        DrawSatPicture(state, projection, view);
        // The two made one, saved after them; part of the last stage.
        const RgbPicture combined = DrawHsvPicture(state, hue, state.image);
        view.keep_pictures(hue, state.image, combined);
    } catch (const Error& e) {
        // A missing template ends the command as the end of its drawing does;
        // an error leaves the bars where they stood when it struck.
        if (shown_as_message(e))
            end_progress(view);
        throw;
    }
    end_progress(view);
}

} // namespace

void run_open_command(NetState& state, const std::string& cdm_file_name, Projection projection, OpenCommandView& view)
{
    // bad_alloc is not an Error and passes the inner handler, so it is turned into one here for
    // the caller.
    try {
        load_and_draw(state, cdm_file_name, projection, view);
    } catch (const std::bad_alloc&) {
        throw Error("There was not enough memory to draw the pictures of " + cdm_file_name + ".",
                    ErrorKind::out_of_memory);
    }
}

std::string file_name_part(const std::string& path)
{
#ifdef _WIN32
    // The colon covers drive-relative paths: "C:run.cdm" gives "run.cdm".
    const std::size_t folder_end = path.find_last_of("\\/:");
#else
    const std::size_t folder_end = path.find_last_of('/');
#endif
    return folder_end == std::string::npos ? path : path.substr(folder_end + 1);
}

std::string program_folder()
{
    // With an error code a failed lookup does not throw by itself, and its reason goes into the
    // Error below.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty())
        throw Error("The folder of the program could not be found (" + ec.message() +
                    "), so the template bitmaps cannot be looked up.");
    return self.parent_path().string() + "/";
}

} // namespace tarsel::ip
