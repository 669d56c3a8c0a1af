// Stand-in until the automatic raw developer is built: it develops nothing and says so.
#include "develop/LXAutoDevelop.h"

#include "app/LXLogs.h"

namespace lxauto {

int main(const char* path, LXautoDevelopOptions&, std::FILE*, std::uint8_t*, std::size_t, int& width,
         int& height)
{
    width = 0;
    height = 0;
    LogDiagnostic("Automatic raw developer: not yet supported (%s)", path ? path : "");
    return 1;
}

}  // namespace lxauto
