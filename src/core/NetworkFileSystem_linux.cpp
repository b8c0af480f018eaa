#include "NetworkFileSystem.h"

#include <sys/vfs.h>

// Linux names each file system by a magic number.
bool OnNetworkFileSystem(const std::string& dir) {
    struct statfs fs;
    if (statfs(dir.c_str(), &fs) != 0) return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x564C:     // NCP
    case 0x73757245: // Coda
    case 0x7461636F: // OCFS2
    case 0x47504653: // GPFS
    case 0x01161970: // GFS2
    case 0x65735546: // FUSE (sshfs and the like)
    case 0x6B414653: // AFS
    case 0x5346414F: // OpenAFS
    case 0x013111A8: // IBRIX
    case 0x00C36400: // Ceph
    case 0x0BD00BD0: // Lustre
        return true;
    default:
        return false;
    }
}
