#include "file_access.h"
namespace kv {
std::unique_ptr<FileAccess> make_host_file_access(std::filesystem::path) { return nullptr; }
}
