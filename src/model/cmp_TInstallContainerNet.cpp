// File-related objects and their net install locations: the net root
// folder of a build and the download of an object's archive.
#include "cmp_TInstallContainerNet.h"

#include <vector>

#include "Forms.h"
#include "Streams.h"
#include "cmp_TInstallContainer.h"
#include "cmp_TNetInstallLocation.h"
#include "routines_API.h"
#include "routines_Strings.h"
#include "routines_Registry.h"
#include "routines_crypto.h"
#include "uNetDigestList.h"

// Resolves an object's net install location and admits a downloaded archive only when its SHA-1
// digest matches the distribution's list. DownloadArchive takes a recorded local copy if there is
// one; otherwise it loads the list, fetches the archive to a temporary name through the location,
// checks it and records its path. The list and its read flag are shared by all objects in the
// module, so the list must exist before a download and is read once for the run unless reading
// fails.
TStringList* NetArchiveDigests = nullptr;
bool NetArchiveDigestsRead = false;

namespace {

// A static object ties the list's lifetime to the module. FreeAndNil leaves a null pointer behind,
// which is why the lookups below test the pointer before they use it.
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
const char* const SNoDigest =
    "%s could not install itself because the distribution gives no digest for its downloaded archive %s";
const char* const SListUnreadable = "Cannot read the list of the net archives' digests %s";
const char* const SListDamaged = "The list of the net archives' digests %s is damaged (%s)";

// The cast yields null both when no location is found and when the one found is of another class;
// both callers treat that as no location.
TCustomNetInstallLocation* NetLocationOf(TFileRelated* Obj) {
    return dynamic_cast<TCustomNetInstallLocation*>(FindNetLocation(Obj));
}

// The folder of the running program, where the loader put the entries of
// "setup.1".
String ProgramFolder() {
    return Application ? RemoveBackslash(ExtractFilePath(Application->GetExeName())) : String();
}

// Removes a local copy that is not to be used, and forgets it.
void DiscardCopy(String& Path) {
    DiscardLocalCopy(Path);
    Path.clear();
}

}  // namespace

void DiscardLocalCopy(const String& Path) {
    if (Trim(Path).empty()) return;
    DeleteFile(Path);
    // Only an empty reservation goes: a file of that name with content is
    // somebody else's.
    const String Reserved = ChangeFileExt(Path, ".tmp");
    if (SameText(Reserved, Path)) return;
    TSearchRec F;
    if (FindFirst(Reserved, faAnyFile, F) != 0) return;
    const bool Empty = F.Size == 0 && !(F.Attr & faDirectory);
    FindClose(F);
    if (Empty) DeleteFile(Reserved);
}

String NetArchiveDigestOf(const String& Path) {
    TFileStream F(Path, fmOpenRead | fmShareDenyWrite);
    TSHA1 Hash;
    std::vector<char> Block(65536);
    // Hashing block by block keeps memory use fixed whatever the archive's size. With full reads,
    // a file of 150000 bytes gives 65536, 65536 and 18928 bytes, and the next read returns 0 and
    // ends the loop.
    for (;;) {
        const int32_t N = F.Read(Block.data(), static_cast<int32_t>(Block.size()));
        if (N <= 0) break;
        Hash.Update(Block.data(), static_cast<size_t>(N));
    }
    TSHA1Digest D;
    Hash.Final(D);
    return DigestToHex(D);
}

bool ReadNetArchiveDigests(const String& Folder) {
    // The flag drops before anything can fail, so after an exception the next DownloadArchive
    // tries to read the list again.
    NetArchiveDigestsRead = false;
    NetArchiveDigests->Clear();
    const String Path = AddBackslash(Folder) + NetDigestListName;
    if (!FileExists(Path)) {
        // A missing list counts as read, so later downloads do not look for the file again.
        NetArchiveDigestsRead = true;
        return false;
    }
    String Text;
    try {
        TFileStream F(Path, fmOpenRead | fmShareDenyWrite);
        Text.resize(static_cast<size_t>(F.GetSize()));
        if (!Text.empty()) F.ReadBuffer(Text.data(), static_cast<int32_t>(Text.size()));
    } catch (EStreamError&) {
        throw IEFileRelated(SListUnreadable, {Path});
    }
    std::vector<TNetDigestEntry> Entries;
    String Error;
    // Parsing fills a separate vector first, so a damaged list adds no entries at all to
    // NetArchiveDigests.
    if (!ParseNetDigestList(Text, Entries, Error)) throw IEFileRelated(SListDamaged, {Path, Error});
    // The "name=value" form is what IndexOfName and GetValueFromIndex search, so the name must
    // stay in front of the equals sign.
    for (const TNetDigestEntry& E : Entries) NetArchiveDigests->Add(E.RemoteName + "=" + E.Digest);
    NetArchiveDigestsRead = true;
    return true;
}

bool HasNetArchiveDigest(const String& RemoteName) {
    return NetArchiveDigests && NetArchiveDigests->IndexOfName(RemoteName) >= 0;
}

// A missing list, a missing line, a digest of the wrong length and an unreadable file all answer
// false, so the caller needs one test to refuse the copy.
bool NetArchiveMatchesDigest(const String& RemoteName, const String& Path) {
    if (!NetArchiveDigests) return false;
    const int I = NetArchiveDigests->IndexOfName(RemoteName);
    if (I < 0) return false;
    const String Expected = Trim(NetArchiveDigests->GetValueFromIndex(I));
    // SHA-1 gives 20 bytes, written as two hexadecimal digits apiece, hence 40.
    if (Expected.size() != 40) return false;
    try {
        return SameText(NetArchiveDigestOf(Path), Expected);
    } catch (EStreamError&) {
        return false;
    }
}

String TFileRelated::NetRootFolder() {
    TCustomNetInstallLocation* Location = NetLocationOf(this);
    // The exception class matters: TFileContainer::Compress catches exactly this one to carry on
    // without a net location when net files are kept local.
    if (!Location) throw IEFileRel_NoNetLocation(SNoNetLocation, {GetName()});
    const TLoginInformation* L = Location->GetLoginInformation();
    return NetRootFolderName(L->Hostname, L->Directory, L->Protocol == ipFTP);
}

bool TFileRelated::HasCheckedArchive() const {
    return !Trim(FLocalArchivePath).empty() && SameText(FLocalArchivePath, FCheckedArchivePath) &&
           FileExists(FLocalArchivePath);
}

void TFileRelated::DownloadArchive() {
    if (HasCheckedArchive()) return;
    FCheckedArchivePath.clear();
    const String Remote = GetName() + ".1";
    // The digests come with the program, before any copy is used or fetched.
    if (!NetArchiveDigestsRead) ReadNetArchiveDigests(ProgramFolder());
    // A copy recorded by an earlier start is used only when its digest holds:
    // the file in the temporary folder may have been changed or replaced
    // since. One that fails goes, with its record, and the archive is
    // fetched again.
    String Path;
    if (ReadLocalFile(Path)) {
        if (NetArchiveMatchesDigest(Remote, Path)) {
            FLocalArchivePath = Path;
            FCheckedArchivePath = Path;
            return;
        }
        DiscardLocalCopy(Path);
        if (SameText(FLocalArchivePath, Path)) FLocalArchivePath.clear();
        ForgetRecordNames();
        try {
            WriteRegistryString(rrLocalMachine, LocalFileKey(), "LocalFile", "");
        } catch (Exception&) {
            // the value names a file that is gone: it counts as no copy
        }
    }
    TCustomNetInstallLocation* Location = NetLocationOf(this);
    if (!Location) throw Exception(SNoNetLocation, {GetName()});
    if (!Location->HasLoginInformation())
        throw IEFileRelated(GetNetLocation() ? SOwnLocationEmpty : SInstallLocationEmpty, {GetName()});

    // The copy's name is reserved by the copy itself: no empty file stays
    // beside it.
    FLocalArchivePath = CreateTempFileWithExtension(".1");
    Location->FProgressHook = [this](TObject* Sender, const String& FileName, int32_t Bytes, int32_t Total,
                                     int32_t Size, const void* Buffer) {
        DataReceived(Sender, FileName, Bytes, Total, Size, Buffer);
    };
    // Whatever ends the download other than a finished transfer leaves no
    // copy: a partial archive is never used.
    try {
        Location->DownloadFile(Remote, FLocalArchivePath);
    } catch (...) {
        Location->FProgressHook = nullptr;
        DiscardCopy(FLocalArchivePath);
        if (DownloadAborted) throw EAIUserAbort();
        throw;
    }
    Location->FProgressHook = nullptr;
    if (DownloadAborted) {
        DiscardCopy(FLocalArchivePath);
        throw EAIUserAbort();
    }

    // Nothing of a downloaded archive is used before it has passed its check.
    if (!NetArchiveMatchesDigest(Remote, FLocalArchivePath)) {
        DiscardCopy(FLocalArchivePath);
        throw IEFileRelated(HasNetArchiveDigest(Remote) ? SArchiveRefused : SNoDigest, {GetName(), Remote});
    }
    FCheckedArchivePath = FLocalArchivePath;
    if (!::IsDesigning(this)) StoreLocalFile(FLocalArchivePath);
}
