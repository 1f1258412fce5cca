#include "open_command.h"

#include <filesystem>
#include <system_error>

#include "ip_error.h"
#include "net_loading.h"
#include "net_pictures.h"

bool RunOpenCommand(NetState& state, const std::string& cdmFileName, OpenCommandView& view)
{
    view.SetStage(" Loading data");
    if (!LoadCdmFile(state, cdmFileName, view))
        return false;
    view.ShowFileNames(state.CdmFileName, state.HueFileName, state.SatFileName);
    view.SetStage(" Drawing Hue File");
    bool saved = DrawHuePicture(state, view);
    if (saved) {
        view.SetStage(" Drawing Sat File");
        saved = DrawSatPicture(state, view);
    }
    view.SetProgress1(0);
    view.SetProgress2(0);
    return saved;
}

std::string FileNamePart(const std::string& path)
{
#ifdef _WIN32
    const std::size_t folderEnd = path.find_last_of("\\/:");
#else
    const std::size_t folderEnd = path.find_last_of('/');
#endif
    return folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
}

std::string ProgramFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty())
        throw TarselIPError("The folder of the program could not be found (" + ec.message() +
                            "), so the template bitmaps cannot be looked up.");
    return self.parent_path().string() + "/";
}
