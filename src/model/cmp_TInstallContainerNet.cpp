// File-related objects and their net install locations: the net root
// folder of a build and the download of an object's archive.
#include "cmp_TInstallContainerNet.h"

#include <vector>

#include "Streams.h"
#include "cmp_TInstallContainer.h"
#include "cmp_TNetInstallLocation.h"
#include "routines_API.h"
#include "routines_crypto.h"

TStringList* NetArchiveDigests = nullptr;

namespace {

struct TNetArchiveModule {
    TNetArchiveModule() { NetArchiveDigests = New<TStringList>(); }
    ~TNetArchiveModule() { FreeAndNil(NetArchiveDigests); }
};
TNetArchiveModule NetArchiveModule;

const char* const SNoNetLocation = "Could not find a net install location for %s";
const char* const SOwnLocationEmpty =
    "%s could not install itself because the TNetLocation component's properties, in the NetLocation property, "
    "have not been filled in";
const char* const SInstallLocationEmpty =
    "%s could not install itself because the LoginInformation property of the TInstall component has not been "
    "properly filled in";
const char* const SArchiveRefused =
    "%s could not install itself because its downloaded archive %s does not match the digest that the "
    "distribution gives for it";

TCustomNetInstallLocation* NetLocationOf(TFileRelated* Obj) {
    return dynamic_cast<TCustomNetInstallLocation*>(FindNetLocation(Obj));
}

String FileDigest(const String& Path) {
    TFileStream F(Path, fmOpenRead | fmShareDenyWrite);
    TSHA1 Hash;
    std::vector<char> Block(65536);
    for (;;) {
        const int32_t N = F.Read(Block.data(), static_cast<int32_t>(Block.size()));
        if (N <= 0) break;
        Hash.Update(Block.data(), static_cast<size_t>(N));
    }
    TSHA1Digest D;
    Hash.Final(D);
    return DigestToHex(D);
}

}  // namespace

bool NetArchiveMatchesDigest(const String& RemoteName, const String& Path) {
    if (!NetArchiveDigests) return false;
    const int I = NetArchiveDigests->IndexOfName(RemoteName);
    if (I < 0) return false;
    const String Expected = Trim(NetArchiveDigests->GetValueFromIndex(I));
    if (Expected.size() != 40) return false;
    try {
        return SameText(FileDigest(Path), Expected);
    } catch (EStreamError&) {
        return false;
    }
}

String TFileRelated::NetRootFolder() {
    TCustomNetInstallLocation* Location = NetLocationOf(this);
    if (!Location) throw IEFileRel_NoNetLocation(SNoNetLocation, {GetName()});
    const TLoginInformation* L = Location->GetLoginInformation();
    return NetRootFolderName(L->Hostname, L->Directory, L->Protocol == ipFTP);
}

void TFileRelated::DownloadArchive() {
    String Path;
    if (ReadLocalFile(Path)) {
        FLocalArchivePath = Path;
        return;
    }
    TCustomNetInstallLocation* Location = NetLocationOf(this);
    if (!Location) throw Exception(SNoNetLocation, {GetName()});
    if (!Location->HasLoginInformation())
        throw IEFileRelated(GetNetLocation() ? SOwnLocationEmpty : SInstallLocationEmpty, {GetName()});

    FLocalArchivePath = ChangeFileExt(CreateTempFileName(true), ".1");
    const String Remote = GetName() + ".1";
    auto Aborted = [this] {
        DeleteFile(FLocalArchivePath);
        FLocalArchivePath.clear();
        throw EAIUserAbort();
    };
    Location->FProgressHook = [this](TObject* Sender, const String& FileName, int32_t Bytes, int32_t Total,
                                     int32_t Size, const void* Buffer) {
        DataReceived(Sender, FileName, Bytes, Total, Size, Buffer);
    };
    try {
        Location->DownloadFile(Remote, FLocalArchivePath);
    } catch (...) {
        Location->FProgressHook = nullptr;
        if (DownloadAborted) Aborted();
        throw;
    }
    Location->FProgressHook = nullptr;
    if (DownloadAborted) Aborted();

    // Nothing of a downloaded archive is used before it has passed its check.
    if (!NetArchiveMatchesDigest(Remote, FLocalArchivePath)) {
        DeleteFile(FLocalArchivePath);
        FLocalArchivePath.clear();
        throw IEFileRelated(SArchiveRefused, {GetName(), Remote});
    }
    if (!::IsDesigning(this)) StoreLocalFile(FLocalArchivePath);
}
