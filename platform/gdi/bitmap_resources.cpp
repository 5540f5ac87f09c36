// Bitmaps from a program's resources: LoadBitmap; see bitmap.h.
#include "bitmap.h"

#include "platform/kernel/resources.h"

namespace kv {

// Finds the instance's bitmap resource and passes views of its text rows to
// create_bitmap_from_rows. A null row becomes an empty text, which makes the whole grid fail
// there.
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name)
{
    const ResourceEntry* entry = find_resource_entry(instance, ResourceId { RT_BITMAP, nullptr }, name);
    if (!entry || !entry->data)
        return 0;
    const auto& grid = *static_cast<const PixelGridResource*>(entry->data);
    std::vector<std::string_view> rows;
    rows.reserve(grid.rows.size());
    for (const char* row : grid.rows)
        rows.emplace_back(row ? row : "");
    return create_bitmap_from_rows(rows);
}

} // namespace kv
