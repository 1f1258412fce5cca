/*
 * Splits a data set by site in one pass over its data, then hands out the warnings by the lines
 * they name. The names made safe here become part of the outputs' names through site_data_name,
 * which is why two sites with one safe name stop the split.
 */
#include "command_line/sites.h"

#include "common/error.h"
#include "common/utf8.h"

#include <filesystem>
#include <map>
#include <set>

namespace tarsel {

namespace {

bool is_kept(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

} // namespace

std::string safe_site_name(const std::string& site)
{
    std::string name;
    for (std::size_t at = 0; at < site.size();) {
        // A length of 0 still moves on by one byte, or the loop would never end. A character of
        // several bytes gives a single '_': "Km 4/é" becomes "Km_4__".
        const std::size_t length = utf8::character_length(site, at);
        name += length == 1 && is_kept(site[at]) ? site[at] : '_';
        at += length == 0 ? 1 : length;
    }
    if (!name.empty() && name[0] == '.')
        name[0] = '_';
    return name;
}

std::vector<Site> sites_of(const notations::DataSet& read)
{
    std::vector<Site> sites;
    // Holds positions, not pointers, because sites moves its elements as it grows.
    std::map<std::string, std::size_t> index;          // by the site's name
    std::map<std::string, const std::string*> by_file; // the site each file name is for
    std::map<std::int64_t, std::size_t> site_of_line;
    for (const notations::Datum& d : read.data) {
        if (d.site.empty()) {
            Error e(ErrorKind::bad_notation, "by_site",
                    "the datum has no site; --by-site inverts each site apart and needs one for every datum");
            e.line = d.line;
            throw e;
        }
        // sites.size() is the place the site takes if it is new; for a known site emplace keeps
        // the old place.
        auto [at, added] = index.emplace(d.site, sites.size());
        if (added) {
            sites.push_back({d.site, safe_site_name(d.site), {}});
            // Points at the key inside index, which a std::map never moves. "A 1" and "A/1" both
            // give A_1, and the message can then name both.
            const auto [same, fresh] = by_file.emplace(sites.back().file_name, &at->first);
            if (!fresh)
                throw Error(ErrorKind::bad_notation, "by_site",
                            "the sites \"" + printable(*same->second) + "\" and \"" + printable(d.site) +
                                "\" would both be named " + printable(sites.back().file_name) +
                                " in the outputs' names; rename one");
        }
        sites[at->second].set.data.push_back(d);
        site_of_line[d.line] = at->second;
    }
    for (const notations::Warning& w : read.warnings) {
        const auto site = site_of_line.find(w.line);
        // A warning on a line that gave no datum cannot be tied to one site, so each site gets it.
        if (site != site_of_line.end())
            sites[site->second].set.warnings.push_back(w);
        else
            for (Site& s : sites)
                s.set.warnings.push_back(w);
    }
    return sites;
}

std::string site_data_name(const std::string& data_file, const Site& site)
{
    const std::filesystem::path data(data_file);
    return (data.parent_path() / (data.stem().string() + "_" + site.file_name + data.extension().string())).string();
}

} // namespace tarsel
