// Parsing the edffuse command line.
#include "EdfFuseOptions.h"

#include "platform/imgora/Imgora.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

// Turns the edffuse argument list into one options value, or into nothing plus an error text.
// Arguments are read once from left to right; options fill fields, and everything else becomes an
// input, with a folder replaced by its sorted image files. Checks that depend on the whole line,
// such as a missing output, the input count and the method's default values, wait until the loop
// has ended, so options may come in any order.
const char* const kEdfFuseUsage =
    "usage: edffuse [options] <folder or image files...> -o <output image>\n"
    "  --method selection|pyramid|focus|stack   fusion method (default selection)\n"
    "  --align 0|1|2          0 none, 1 shift and scale, 2 also rotation (pyramid family)\n"
    "  --params a,b,c,d,e,f   the six method values (default: the method's defaults)\n"
    "  --budget MiB           memory budget (default: physical memory)\n"
    "  --quiet                no progress on stderr\n"
    "A folder stands for its image files sorted by name; at most 512 images.\n";

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Matches without regard to the case of the file name: "IMG.JPG" gives ".jpg", then "jpg", which
// must equal a table entry exactly. The table ends at the row whose ext is null.
bool KnownExtension(const std::filesystem::path& p)
{
    std::string ext = Lower(p.extension().string());
    // Rejects names with no extension and those ending in a bare dot, so substr(1) below is never
    // empty.
    if (ext.size() < 2)
        return false;
    const std::u16string wanted = std::filesystem::path(ext.substr(1)).u16string();
    for (const ImgoraExtFmt* row = Imgora_ExtFmt(); row->ext; ++row) {
        if (wanted == row->ext)
            return true;
    }
    return false;
}

// Succeeds only if the whole string is a number that fits T. Empty text, leading spaces, a plus
// sign or trailing characters as in "12x" all fail.
template <class T> bool ParseNumber(const std::string& s, T& out)
{
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

} // namespace

EdfParams EdfDefaultParams(int32_t method)
{
    switch (method) {
    case EdfMethodFocusMeasure:
        return EdfDefaultFocusParams;
    case EdfMethodPyramidStack:
        return EdfDefaultStackParams;
    // Selection and pyramid share these defaults, as does any value not listed above.
    default:
        return EdfDefaultPyramidParams;
    }
}

std::vector<std::filesystem::path> ImageFilesOf(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code overload, a folder that cannot be opened yields no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && KnownExtension(entry.path()))
            files.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting makes the input order repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// An empty result with an empty error means help was requested; other failures set a message.
std::optional<EdfFuseOptions> ParseEdfFuseOptions(const std::vector<std::string>& args,
                                                  std::string& error)
{
    EdfFuseOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument by advancing the loop index, even if it begins with a dash.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "-o" || a == "--output") {
            const std::string* v = value();
            if (!v)
                return std::nullopt;
            o.output = *v;
        } else if (a == "--method") {
            const std::string* v = value();
            if (!v)
                return std::nullopt;
            const std::string m = Lower(*v);
            if (m == "selection" || m == "0")
                o.method = EdfMethodSelection;
            else if (m == "pyramid" || m == "1")
                o.method = EdfMethodPyramid;
            else if (m == "focus" || m == "2")
                o.method = EdfMethodFocusMeasure;
            else if (m == "stack" || m == "3")
                o.method = EdfMethodPyramidStack;
            else {
                error = "unknown method " + *v;
                return std::nullopt;
            }
        } else if (a == "--align") {
            const std::string* v = value();
            if (!v)
                return std::nullopt;
            if (!ParseNumber(*v, o.align) || o.align < 0 || o.align > 2) {
                error = "--align takes 0, 1 or 2";
                return std::nullopt;
            }
        } else if (a == "--params") {
            const std::string* v = value();
            if (!v)
                return std::nullopt;
            size_t start = 0;
            for (int k = 0; k < 6; ++k) {
                const size_t comma = v->find(',', start);
                const std::string part = v->substr(
                    start, comma == std::string::npos ? std::string::npos : comma - start);
                // Requires exactly six fields: "1,2,3" fails at k = 2 for lack of a comma, a
                // seventh value fails at k = 5, and "1,,3" fails on the empty field.
                if (!ParseNumber(part, o.params.value[k]) ||
                    (k < 5 && comma == std::string::npos) ||
                    (k == 5 && comma != std::string::npos)) {
                    error = "--params takes six integers separated by commas";
                    return std::nullopt;
                }
                start = comma + 1;
            }
            o.paramsGiven = true;
        } else if (a == "--budget") {
            const std::string* v = value();
            if (!v)
                return std::nullopt;
            uint64_t mib = 0;
            // The upper bound keeps the shift below from overflowing: 2^30 MiB becomes 2^50 bytes.
            if (!ParseNumber(*v, mib) || mib == 0 || mib > (uint64_t(1) << 30)) {
                error = "--budget takes a positive number of MiB";
                return std::nullopt;
            }
            o.budgetBytes = mib << 20;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "-h" || a == "--help") {
            error.clear();
            return std::nullopt;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return std::nullopt;
        } else {
            std::error_code ec;
            // A path that does not exist is not a directory either, so it is kept as a file name
            // without complaint here.
            if (std::filesystem::is_directory(a, ec)) {
                for (auto& f : ImageFilesOf(a))
                    o.inputs.push_back(std::move(f));
            } else {
                o.inputs.emplace_back(a);
            }
        }
    }
    if (o.output.empty()) {
        error = "no output image (-o)";
        return std::nullopt;
    }
    if (o.inputs.empty()) {
        error = "no input images";
        return std::nullopt;
    }
    // Counts files after folders have been expanded, not arguments.
    if (o.inputs.size() > EdfMaxItems) {
        error = "more than 512 input images";
        return std::nullopt;
    }
    // Done last so that a --method following other options still selects its own defaults, while
    // explicit --params always win.
    if (!o.paramsGiven)
        o.params = EdfDefaultParams(o.method);
    return o;
}
