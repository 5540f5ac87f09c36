// The DOS beneath the windowing system, in one include: the drive table and
// mounting, name qualification, files by handle and OpenFile, find first and
// next, the directory services, disk queries and absolute reads, temporary
// file names, the list boxes' directory listing, and the kernel's file access
// through the drives.
#pragma once

#include "platform/dos/dir_list.h"
#include "platform/dos/dos_dirs.h"
#include "platform/dos/dos_disk.h"
#include "platform/dos/dos_file_access.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/drive.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/mount.h"
#include "platform/dos/open_file.h"
#include "platform/dos/temp_file.h"
