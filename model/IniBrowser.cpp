#include "model/IniBrowser.h"

#include <algorithm>
#include <limits>

#include "model/GetPathFromReg.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/CodePage.h"
#include "platform/files/RecordFile.h"

namespace kolvex {

namespace {

using kx::files::EOpenMode;
using kx::files::RecordFile;

constexpr int32_t kDirectoryRecord = IniBrowser::kDirectoryRecord;
constexpr int32_t kEntries = TLayoutRecord::kEntries;

// Record files of layout records; reads and writes always move one whole record.
RecordFile OpenLayoutFile(const std::string& p_sPath, EOpenMode p_eMode) {
    return {p_sPath, TLayoutRecord::kSize, p_eMode, IniBrowser::kLastLayoutRecord};
}

// A run-time error whose description names the file and what is wrong with it.
[[noreturn]] void RaiseInFile(int32_t p_nNumber, const std::string& p_sFile, const std::string& p_sWhat) {
    kx::RaiseRunTime(p_nNumber, kx::RunTimeErrorText(p_nNumber) + ": '" + p_sFile + "': " + p_sWhat);
}

// A record wholly past the file's end reads as zero bytes, as the format says; one the end
// cuts short (a write that a full disk stopped) is damage: its missing part would read as
// zero bytes and load as something nobody saved. p_sWhat names the record.
TLayoutRecord ReadRecord(const RecordFile& p_oFile, int32_t p_nRecord, const std::string& p_sWhat) {
    TLayoutRecord record;
    size_t held = p_oFile.Read(p_nRecord, record.Bytes());
    if (held != 0 && held != TLayoutRecord::kSize) {
        RaiseInFile(kx::rteInputPastEnd, p_oFile.Path(), IniBrowser::CutShortDamage(p_sWhat, held));
    }
    return record;
}

TLayoutRecord ReadDirectory(const RecordFile& p_oFile) {
    return ReadRecord(p_oFile, kDirectoryRecord, "the directory (record 1)");
}

std::string RecordOfKey(int32_t p_nRecord, int32_t p_nKey) {
    return "record " + std::to_string(p_nRecord) + " (key " + std::to_string(p_nKey) + ")";
}

// A count outside 0 to 51 cannot have been written by the system. A negative one fails at
// once; one above 51 fails where the search reaches entry 51, as the accessors would.
void CheckDirectoryCount(const TLayoutRecord& p_oDirectory, const std::string& p_sFile, bool p_bReached) {
    int32_t count = p_oDirectory.Count();
    if (count < 0 || (p_bReached && count > kEntries)) {
        RaiseInFile(kx::rteSubscript, p_sFile,
                    "the directory counts " + std::to_string(count) +
                        " layouts, a damaged count (a layout file holds 0 to 51 layouts)");
    }
}

// Entry i's record must be one a layout can be in: 0 (no layout), or 2 to 52. Record 1 is
// the directory itself, and with at most 51 layouts from record 2 on no file the system
// wrote names a record above 52.
void CheckEntryRecord(const TLayoutRecord& p_oDirectory, int32_t p_nEntry, const std::string& p_sFile) {
    int32_t record = p_oDirectory.Position(p_nEntry);
    if (record == 0 || (record >= IniBrowser::kFirstLayoutRecord && record <= IniBrowser::kLastLayoutRecord)) {
        return;
    }
    RaiseInFile(kx::rteBadRecordNumber, p_sFile,
                "directory entry " + std::to_string(p_nEntry) + " (key " +
                    std::to_string(p_oDirectory.Index(p_nEntry)) + ") names record " + std::to_string(record) +
                    (record == kDirectoryRecord ? ", the directory itself"
                                                : ", but layouts are in records 2 to 52"));
}

// A record holds one layout: two entries naming it (one flipped bit in the directory) would
// let one key's save overwrite the other's layout, and a load show another key's layout.
void CheckSharedRecord(const TLayoutRecord& p_oDirectory, int32_t p_nEntry, const std::string& p_sFile) {
    const int32_t record = p_oDirectory.Position(p_nEntry);
    for (int32_t i = 0; i < std::min(p_oDirectory.Count(), kEntries); ++i) {
        if (i == p_nEntry || p_oDirectory.Position(i) != record) {
            continue;
        }
        RaiseInFile(kx::rteBadRecordNumber, p_sFile,
                    IniBrowser::SharedRecordDamage(p_oDirectory, std::min(i, p_nEntry), std::max(i, p_nEntry)));
    }
}

// The record a found entry names, checked: 0 (no layout), or a layout record of its own.
int32_t RecordOfEntry(const TLayoutRecord& p_oDirectory, int32_t p_nEntry, const std::string& p_sFile) {
    if (p_oDirectory.Position(p_nEntry) == 0) {
        return 0;
    }
    CheckEntryRecord(p_oDirectory, p_nEntry, p_sFile);
    CheckSharedRecord(p_oDirectory, p_nEntry, p_sFile);
    return p_oDirectory.Position(p_nEntry);
}

// The entry of the first directory entry holding the key.
std::optional<int32_t> FindEntry(const TLayoutRecord& p_oDirectory, int32_t p_nKey, const std::string& p_sFile) {
    CheckDirectoryCount(p_oDirectory, p_sFile, false);
    for (int32_t i = 0; i < std::min(p_oDirectory.Count(), kEntries); ++i) {
        if (p_oDirectory.Index(i) == p_nKey) {
            return i;
        }
    }
    CheckDirectoryCount(p_oDirectory, p_sFile, true);
    return std::nullopt;
}

// Before a record is allocated every entry is checked: the new record follows the highest
// one named, so one damaged entry would send the layout anywhere in the file, or onto the
// directory. A negative record number is no higher than the others and does no harm here.
void CheckEveryEntry(const TLayoutRecord& p_oDirectory, const std::string& p_sFile) {
    CheckDirectoryCount(p_oDirectory, p_sFile, true);
    for (int32_t i = 0; i < p_oDirectory.Count(); ++i) {
        if (p_oDirectory.Position(i) > 0) {
            CheckEntryRecord(p_oDirectory, i, p_sFile);
        }
    }
}

int32_t PlusOne(int32_t p_nValue) {
    if (p_nValue == std::numeric_limits<int32_t>::max()) {
        kx::RaiseRunTime(kx::rteOverflow);
    }
    return p_nValue + 1;
}

// Writing a record past a layout that the file's end cuts short would fill the layout's
// missing part with zero bytes, and the damage would then load silently: such a save fails
// before anything is written. Writing the cut record itself makes it whole again.
void CheckNoLayoutCutBefore(const RecordFile& p_oFile, const TLayoutRecord& p_oDirectory, int32_t p_nTarget) {
    const uint64_t length = p_oFile.Length();
    if (length % TLayoutRecord::kSize == 0) {
        return;
    }
    const auto cut = static_cast<int64_t>(length / TLayoutRecord::kSize) + 1;
    if (p_nTarget <= cut) {
        return;
    }
    for (int32_t i = 0; i < std::min(p_oDirectory.Count(), kEntries); ++i) {
        if (p_oDirectory.Position(i) == cut) {
            ReadRecord(p_oFile, static_cast<int32_t>(cut), RecordOfKey(p_oDirectory.Position(i), p_oDirectory.Index(i)));
        }
    }
}

// A new layout goes into the record after the highest one the directory names; the first
// layout of a file into record 2. Every entry is checked first.
int32_t AllocateRecord(const RecordFile& p_oFile, const TLayoutRecord& p_oDirectory) {
    CheckEveryEntry(p_oDirectory, p_oFile.Path());
    int32_t highest = 0;
    for (int32_t i = 0; i < p_oDirectory.Count(); ++i) {
        highest = std::max(highest, p_oDirectory.Position(i));
    }
    const int32_t record = PlusOne(highest == 0 ? 1 : highest);
    if (record > IniBrowser::kLastLayoutRecord && p_oDirectory.Count() < kEntries) {
        // Fewer than 51 layouts, the last in record 52: the file has no record left for one.
        // (A full directory refuses the new entry as such.)
        RaiseInFile(kx::rteBadRecordNumber, p_oFile.Path(),
                    "a new layout would go into record " + std::to_string(record) +
                        ", past record 52, the last a layout file has");
    }
    CheckNoLayoutCutBefore(p_oFile, p_oDirectory, record);
    return record;
}

int32_t NextKey(const TLayoutRecord& p_oDirectory) {
    int32_t highest = 0;
    for (int32_t i = 0; i < p_oDirectory.Count(); ++i) {
        highest = std::max(highest, p_oDirectory.Index(i));
    }
    return PlusOne(highest);
}

// Appends an entry at index Count; a directory holding 51 entries has no room left.
void AppendEntry(TLayoutRecord& p_oDirectory, int32_t p_nKey, int32_t p_nRecord, const std::string& p_sFile) {
    int32_t at = p_oDirectory.Count();
    if (at >= kEntries) {
        RaiseInFile(kx::rteSubscript, p_sFile, "the file holds 51 layouts, the most a layout file holds");
    }
    p_oDirectory.SetIndex(at, p_nKey);
    p_oDirectory.SetPosition(at, p_nRecord);
    p_oDirectory.SetCount(at + 1);
}

std::string ColumnCountDamage(int32_t p_nCount) {
    return "counts " + std::to_string(p_nCount) + " columns, a damaged count (a layout holds 0 to 51 columns)";
}

std::string_view TrimSpaces(std::string_view p_s) {
    const size_t first = p_s.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return p_s.substr(first, p_s.find_last_not_of(' ') - first + 1);
}

// A stored text without its leading and trailing spaces. Where the code page keeps byte 32
// as the space (every code page in use) the bytes are trimmed before decoding, which spares
// decoding the padding.
std::string DecodeTrimmed(const kx::AnsiCodec& p_oCodec, bool p_bAsciiSpace, std::string_view p_sBytes) {
    if (p_bAsciiSpace) {
        return p_oCodec.Decode(TrimSpaces(p_sBytes));
    }
    return std::string(TrimSpaces(p_oCodec.Decode(p_sBytes)));
}

} // namespace

std::string IniBrowser::FileNameOf(const std::string& p_sFileName, bool p_bPathFromReg) {
    return p_bPathFromReg ? GetPathFromReg(p_sFileName) : p_sFileName;
}

std::string IniBrowser::CutShortDamage(const std::string& p_sRecord, size_t p_nHeld) {
    return p_sRecord + " is cut short by the file's end: the file holds " + std::to_string(p_nHeld) + " of its " +
           std::to_string(TLayoutRecord::kSize) + " bytes";
}

std::string IniBrowser::SharedRecordDamage(const TLayoutRecord& p_oDirectory, int32_t p_nFirst, int32_t p_nSecond) {
    auto entry = [&p_oDirectory](int32_t p_n) {
        return std::to_string(p_n) + " (key " + std::to_string(p_oDirectory.Index(p_n)) + ")";
    };
    return "directory entries " + entry(p_nFirst) + " and " + entry(p_nSecond) + " both name record " +
           std::to_string(p_oDirectory.Position(p_nFirst)) + ", which holds one layout";
}

std::string IniBrowser::TextFromField(std::string_view p_sBytes) {
    const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
    return DecodeTrimmed(codec, codec.Decode(" ") == " ", p_sBytes);
}

std::shared_ptr<LColumns> IniBrowser::ColumnsFromRecord(const TLayoutRecord& p_oRecord) {
    if (p_oRecord.Count() < 0 || p_oRecord.Count() > kEntries) {
        kx::RaiseRunTime(kx::rteSubscript,
                         kx::RunTimeErrorText(kx::rteSubscript) + ": a layout record " +
                             ColumnCountDamage(p_oRecord.Count()));
    }
    const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
    const bool asciiSpace = codec.Decode(" ") == " ";
    auto columns = std::make_shared<LColumns>();
    if (p_oRecord.Count() == 0) {
        return columns;
    }
    columns->Reserve(static_cast<size_t>(p_oRecord.Count()));
    for (int32_t i = 0; i < p_oRecord.Count(); ++i) {
        auto col = std::make_shared<LColumn>();
        col->SetPosition(p_oRecord.Position(i));
        col->SetVisible(p_oRecord.Visible(i));
        col->SetWidth(p_oRecord.Width(i));
        col->SetText(DecodeTrimmed(codec, asciiSpace, p_oRecord.Text(i)));
        col->SetKey(DecodeTrimmed(codec, asciiSpace, p_oRecord.Key(i)));
        col->SetTag(DecodeTrimmed(codec, asciiSpace, p_oRecord.Tag(i)));
        col->SetIndex(p_oRecord.Index(i));
        columns->Append(std::move(col)); // a repeated key is refused and the column dropped
    }
    return columns;
}

std::shared_ptr<LColumns> IniBrowser::LoadInfo(const std::string& p_sFileName, const int32_t& p_nRecordKey,
                                               const bool& p_bPathFromReg) {
    std::string fileName = FileNameOf(p_sFileName, p_bPathFromReg);
    if (fileName.empty() || p_nRecordKey <= 0) {
        return nullptr;
    }
    TLayoutRecord layout;
    {
        std::optional<RecordFile> opened =
            RecordFile::OpenIfExists(fileName, TLayoutRecord::kSize, kLastLayoutRecord);
        if (!opened) {
            return nullptr; // no such file
        }
        RecordFile& file = *opened;
        TLayoutRecord directory = ReadDirectory(file);
        std::optional<int32_t> entry = FindEntry(directory, p_nRecordKey, fileName);
        const int32_t record = entry ? RecordOfEntry(directory, *entry, fileName) : 0;
        if (record == 0) {
            return nullptr;
        }
        layout = ReadRecord(file, record, RecordOfKey(record, p_nRecordKey));
        if (layout.Count() < 0 || layout.Count() > kEntries) {
            RaiseInFile(kx::rteSubscript, fileName,
                        RecordOfKey(record, p_nRecordKey) + " " + ColumnCountDamage(layout.Count()));
        }
        file.Close();
    }
    return ColumnsFromRecord(layout);
}

int32_t IniBrowser::SaveInfo(const std::string& p_sFileName, int32_t& p_nFileKey,
                             const std::shared_ptr<LColumns>& p_oColumns, const bool& p_bPathFromReg) {
    std::string fileName = FileNameOf(p_sFileName, p_bPathFromReg);
    if (fileName.empty()) {
        return 0;
    }
    // Checked before the file is touched, so that a misuse leaves no directory entry behind.
    if (!p_oColumns) {
        kx::RaiseRunTime(kx::rteObjectNotSet);
    }
    // The whole record is built before the file is touched: a layout that no record can
    // hold (52 columns) leaves no directory entry behind, and the caller's key as it was.
    TLayoutRecord layout = RecordFromColumns(*p_oColumns);
    // The directory is read, extended and written back under one exclusive lock, together
    // with the layout record, so concurrent savers never lose each other's entries; the file
    // takes both records at the close or neither, so a fresh key never names a missing layout.
    RecordFile file = OpenLayoutFile(fileName, EOpenMode::omReadWrite);
    if (p_nFileKey == 0) {
        CreateFileKey(file, p_nFileKey);
    }
    int32_t key = p_nFileKey;
    TLayoutRecord directory = ReadDirectory(file);
    int32_t target = 0;
    if (std::optional<int32_t> entry = FindEntry(directory, key, fileName)) {
        target = RecordOfEntry(directory, *entry, fileName);
        CheckNoLayoutCutBefore(file, directory, target);
    } else {
        target = AllocateRecord(file, directory);
        AppendEntry(directory, key, target, fileName);
        file.Write(kDirectoryRecord, directory.Bytes());
    }
    if (target == 0) {
        file.Close();
        return 0;
    }
    file.Write(target, layout.Bytes());
    file.Close();
    return key;
}

bool IniBrowser::ResetInfo(const std::string& p_sFileName, int32_t p_nFileKey, bool p_bPathFromReg) {
    std::string fileName = FileNameOf(p_sFileName, p_bPathFromReg);
    if (fileName.empty() || p_nFileKey <= 0) {
        return false;
    }
    if (std::optional<RecordFile> probe =
            RecordFile::OpenIfExists(fileName, TLayoutRecord::kSize, kLastLayoutRecord)) {
        probe->Close();
    } else {
        return false; // no file: nothing to reset, and none is made
    }
    RecordFile file = OpenLayoutFile(fileName, EOpenMode::omReadWrite);
    TLayoutRecord directory = ReadDirectory(file);
    std::optional<int32_t> entry = FindEntry(directory, p_nFileKey, fileName);
    const int32_t target = entry ? RecordOfEntry(directory, *entry, fileName) : 0;
    if (target == 0) {
        file.Close();
        return false;
    }
    CheckNoLayoutCutBefore(file, directory, target);
    // What a save of no columns writes: an empty layout loads as none.
    file.Write(target, RecordFromColumns(LColumns()).Bytes());
    file.Close();
    return true;
}

TLayoutRecord IniBrowser::RecordFromColumns(const LColumns& p_oColumns) {
    if (p_oColumns.Count() > kEntries) {
        kx::RaiseRunTime(kx::rteSubscript, kx::RunTimeErrorText(kx::rteSubscript) +
                                               ": a layout holds at most 51 columns, not " +
                                               std::to_string(p_oColumns.Count()));
    }
    const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
    TLayoutRecord layout;
    int32_t j = 0;
    for (const std::shared_ptr<LColumn>& col : p_oColumns) {
        codec.EncodeFixedInto(col->Key(), layout.KeyField(j));
        codec.EncodeFixedInto(col->Text(), layout.TextField(j));
        codec.EncodeFixedInto(col->Tag(), layout.TagField(j));
        layout.SetVisible(j, col->Visible());
        layout.SetWidth(j, col->Width());
        layout.SetIndex(j, col->Index());
        layout.SetPosition(j, col->Position());
        ++j;
    }
    layout.SetCount(j);
    return layout;
}

void IniBrowser::CreateFileKey(kx::files::RecordFile& p_oFile, int32_t& p_nFileKey) {
    TLayoutRecord directory = ReadDirectory(p_oFile);
    int32_t record = AllocateRecord(p_oFile, directory);
    int32_t key = NextKey(directory);
    AppendEntry(directory, key, record, p_oFile.Path());
    p_oFile.Write(kDirectoryRecord, directory.Bytes());
    p_nFileKey = key;
}

const kx::MemberTable& IniBrowser::ClassMembers() {
    using B = kx::Bind<IniBrowser>;
    // Optional trailing PathFromReg; an omitted or empty one is false.
    auto pathFromReg = [](kx::Args a, size_t p_nAt) {
        return a.size() > p_nAt && !a[p_nAt].IsEmpty() && a[p_nAt].ToBool() != 0;
    };
    static const kx::MemberTable table{
        B::Method("LoadInfo",
                  [pathFromReg](IniBrowser& self, kx::Args a) -> kx::Variant {
                      if (a.size() < 2 || a.size() > 3) {
                          kx::RaiseRunTime(kx::rteWrongArguments);
                      }
                      return kx::Variant(self.LoadInfo(a[0].ToString(), a[1].ToLong(), pathFromReg(a, 2)));
                  })
            .Params("(p_sFileName As String, p_nRecordKey As Long, [p_bPathFromReg As Boolean = False]) As "
                    "LColumns")
            .Help("Loads the column layout saved under a key; Nothing when there is none."),
        B::Method("SaveInfo",
                  [pathFromReg](IniBrowser& self, kx::Args a) -> kx::Variant {
                      if (a.size() < 3 || a.size() > 4) {
                          kx::RaiseRunTime(kx::rteWrongArguments);
                      }
                      int32_t key = a[1].ToLong();
                      int32_t given = key;
                      auto writeBack = [&] {
                          if (key != given) {
                              a[1] = kx::Variant(key); // by reference: the fresh key reaches the caller
                          }
                      };
                      try {
                          int32_t stored = self.SaveInfo(a[0].ToString(), key, a[2].ToObjectOf<LColumns>(),
                                                         pathFromReg(a, 3));
                          writeBack();
                          return kx::Variant(stored);
                      } catch (...) {
                          writeBack();
                          throw;
                      }
                  })
            .Params("(p_sFileName As String, p_nFileKey As Long, p_oColumns As LColumns, "
                    "[p_bPathFromReg As Boolean = False]) As Long")
            .Help(
                "Saves a column layout under a key (0: a fresh key) and returns the key it was saved under."),
    };
    return table;
}

} // namespace kolvex
