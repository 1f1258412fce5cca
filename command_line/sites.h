// A data file's data site by site, for --by-site: each site's data apart,
// in the order of their first datum, with a name fit for its outputs' files.
#pragma once

#include "notations/datum.h"

#include <string>
#include <vector>

namespace tarsel {

// A site's name as its outputs' file names hold it: ASCII letters, digits,
// '-', '_' and '.' stay, every other character (each byte that is no
// UTF-8 character) becomes '_', and so does a leading '.', so that no
// name is hidden, reaches into another folder or needs quoting.
std::string safe_site_name(const std::string& site);

struct Site {
    std::string name;      // as the data wrote it
    std::string file_name; // safe_site_name
    notations::DataSet set;
};

// The data set's sites in the order of their first datum, each with its
// data in file order and the warnings about them. Throws Error, naming
// the line, for a datum without a site (a geologist's site is a place:
// data of no place would be inverted as one), and for two sites whose
// file names are one.
std::vector<Site> sites_of(const notations::DataSet& read);

// The name of a site's outputs: the data file's, its stem followed by _
// and the site's file name (field.csv, site A: field_A.csv).
std::string site_data_name(const std::string& data_file, const Site& site);

} // namespace tarsel
