// Reading the floor table and checking every quoted include of the tree against it.
#include "LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

// Turns a text table of floors and folders into ranks, then walks the source tree and tests quoted
// includes against them. A floor ranks by where its name first appears, so the order of the
// table's lines carries meaning. The check places the including file and the header it resolves to
// by their longest matching folders, then compares the two; the floors "alone" and "beside" follow
// rules of their own, whatever their rank. Problems in reading the table are only collected in its
// errors, so these have to be looked at before the table is used.
LayerTable ReadLayerTable(const fs::path& file)
{
    LayerTable table;
    std::ifstream in(file);
    if (!in) {
        table.errors.push_back("cannot read " + file.string());
        return table;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error is the line's place in the
        // file.
        ++number;
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string floor, folder, extra;
        if (!(words >> floor))
            continue;
        if (!(words >> folder) || (words >> extra)) {
            table.errors.push_back("line " + std::to_string(number) +
                                   ": expected \"<floor> <folder>\"");
            continue;
        }
        // place() wants a slash right after the folder, so an entry kept as "app/" would only
        // match "app//...".
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        table.entries.push_back({floor, folder});
        // The first mention fixes the rank: alone, ground, top, top, beside gives 0, 1, 2 and 3,
        // the second top adding nothing.
        if (std::find(table.floors.begin(), table.floors.end(), floor) == table.floors.end())
            table.floors.push_back(floor);
    }
    return table;
}

namespace {

bool IsSource(const fs::path& p)
{
    static const std::set<std::string> extensions{".h", ".hpp", ".cpp", ".cc", ".c", ".inc"};
    return extensions.count(p.extension().string()) != 0;
}

struct Placement {
    const LayerTable::Entry* entry = nullptr;
    int rank = -1;
};

class Floors {
public:
    explicit Floors(const LayerTable& table) : table_(table)
    {
        for (size_t i = 0; i < table.floors.size(); ++i)
            rank_[table.floors[i]] = int(i);
    }

    // The entry whose folder is the longest prefix of path (a relative, generic path).
    Placement place(const std::string& path) const
    {
        Placement best;
        size_t bestLength = 0;
        for (const auto& e : table_.entries) {
            // The slash test keeps "application/x.h" out of the folder "app". A file lying
            // directly in the root is under no folder.
            const bool under = path.size() > e.folder.size() &&
                               path.compare(0, e.folder.size(), e.folder) == 0 &&
                               path[e.folder.size()] == '/';
            // For app/sub/Side.h the folders app (3 characters) and app/sub (7) both match, and
            // the longer wins in either order. Of a folder listed twice, the later line wins.
            if (under && e.folder.size() >= bestLength) {
                best.entry = &e;
                best.rank = rank_.at(e.floor);
                bestLength = e.folder.size();
            }
        }
        return best;
    }

private:
    // Placements point into this table's entries, so it has to outlive them and this object,
    // unchanged.
    const LayerTable& table_;
    std::map<std::string, int> rank_;
};

// Needs a placement that found an entry; CheckLayers leaves the others out first.
std::string Describe(const Placement& p)
{
    return p.entry->folder + " (floor " + p.entry->floor + ")";
}

} // namespace

std::vector<fs::path> TreeSourceFiles(const fs::path& root)
{
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == "build" || name == ".git" || name.rfind('.', 0) == 0) &&
            it.depth() == 0) {
            // Only folders directly under the root are left out: app/build would still be walked.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && IsSource(it->path()))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<LayerViolation> CheckLayers(const fs::path& root, const LayerTable& table)
{
    std::vector<LayerViolation> out;
    const Floors floors(table);
    // The delimiter "re" is needed because the pattern itself holds a bracket followed by a quote,
    // which would end a plain raw string.
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");

    for (const fs::path& file : TreeSourceFiles(root)) {
        const std::string rel = fs::relative(file, root).generic_string();
        const Placement from = floors.place(rel);
        if (!from.entry) {
            out.push_back({rel, 0, "", "the folder of " + rel + " has no floor in layers.txt"});
            continue;
        }
        if (from.entry->floor == "beside")
            continue;
        std::ifstream in(file);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            const std::string target = m[1].str();
            // Written from the root, or relative to the including file.
            std::string resolved;
            // place() compares text, so both branches must yield a normal path from the root:
            // "../app/High.h" in base/Relative.cpp becomes "app/High.h".
            if (fs::exists(root / target))
                resolved = fs::path(target).lexically_normal().generic_string();
            else if (fs::exists(file.parent_path() / target))
                resolved = fs::relative(file.parent_path() / target, root)
                               .lexically_normal()
                               .generic_string();
            else
                continue; // a header of a library, not of the tree
            const Placement to = floors.place(resolved);
            // Entries are compared, not floors: app and app/sub on one floor go on to the tests
            // below and pass there by equal rank.
            if (!to.entry || to.entry == from.entry)
                continue;
            std::string why;
            // The special floors come before the rank test, which would miss some breaks: with
            // alone at 0 and ground at 1, ground including alone points downward.
            if (to.entry->floor == "beside")
                why =
                    "includes " + resolved + " of " + Describe(to) + ", which no floor may include";
            else if ((from.entry->floor == "alone") != (to.entry->floor == "alone"))
                why = "includes " + resolved + " of " + Describe(to) +
                      " across the line of the \"alone\" floor";
            else if (to.rank > from.rank)
                why = "includes " + resolved + " of " + Describe(to) + ", above its own " +
                      Describe(from);
            if (!why.empty())
                out.push_back(
                    {rel, number, target, rel + ":" + std::to_string(number) + " " + why});
        }
    }
    return out;
}
