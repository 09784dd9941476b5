#include "platform/rtl/string_list.h"
#include "platform/rtl/fd_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/rtl/codepage.h"
#include "platform/rtl/collator.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"

namespace rtl {

namespace {

[[noreturn]] void RaiseSortedListError() {
  throw EStringListError("Operation bei sortierten Stringlisten nicht erlaubt");
}

// Closes a descriptor on every path out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

TStringList::Item TStringList::MakeItem(std::string s) {
  Item item;
  item.key = Utf8ToUtf16(s);
  item.text = std::move(s);
  return item;
}

int TStringList::Compare(const std::u16string& a, const std::u16string& b) const {
  return CompareWideText(a, b, !case_sensitive_);
}

void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) {
    throw EStringListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
  }
}

void TStringList::CheckUnsorted() const {
  if (sorted_) RaiseSortedListError();
}

const std::string& TStringList::Strings(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)].text;
}

void TStringList::SetStrings(int index, std::string s) {
  CheckUnsorted();
  CheckIndex(index, Count());
  items_[static_cast<size_t>(index)] = MakeItem(std::move(s));
}

void TStringList::InsertItem(int index, Item item) {
  items_.insert(items_.begin() + index, std::move(item));
}

int TStringList::Add(std::string s) {
  if (!sorted_) {
    items_.push_back(MakeItem(std::move(s)));
    return Count() - 1;
  }
  Item item = MakeItem(std::move(s));
  int index = 0;
  if (FindKey(item.key, index)) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) throw EStringListError("Stringliste erlaubt keine Duplikate");
  }
  InsertItem(index, std::move(item));
  return index;
}

void TStringList::AddStrings(const TStringList& other) {
  for (const Item& item : other.items_) Add(item.text);
}

void TStringList::Insert(int index, std::string s) {
  CheckUnsorted();
  CheckIndex(index, Count() + 1);
  InsertItem(index, MakeItem(std::move(s)));
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
}

bool TStringList::FindKey(const std::u16string& key, int& index) const {
  // The first line not below key.
  int low = 0;
  int high = Count();
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (Compare(items_[static_cast<size_t>(mid)].key, key) < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  index = low;
  return low < Count() && Compare(items_[static_cast<size_t>(low)].key, key) == 0;
}

bool TStringList::Find(std::string_view s, int& index) const { return FindKey(Utf8ToUtf16(s), index); }

int TStringList::IndexOf(std::string_view s) const {
  const std::u16string key = Utf8ToUtf16(s);
  if (sorted_) {
    int index = 0;
    return FindKey(key, index) ? index : -1;
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    if (Compare(items_[i].key, key) == 0) return static_cast<int>(i);
  }
  return -1;
}

void TStringList::Sort() {
  // Stable, so lines that compare equal keep their order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return Compare(a.key, b.key) < 0; });
}

void TStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool case_sensitive) {
  if (case_sensitive == case_sensitive_) return;
  case_sensitive_ = case_sensitive;
  if (sorted_) Sort();
}

std::string TStringList::Text() const {
  std::string out;
  for (const Item& item : items_) {
    out += item.text;
    out += "\r\n";
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  // Built aside, so a refused duplicate leaves the list as it was.
  TStringList fresh;
  fresh.sorted_ = sorted_;
  fresh.case_sensitive_ = case_sensitive_;
  fresh.duplicates_ = duplicates_;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    fresh.Add(std::string(text.substr(start, i - start)));
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  items_ = std::move(fresh.items_);
}

std::string TStringList::Names(int index) const {
  const std::string& line = Strings(index);
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& line = Strings(index);
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
  const std::u16string key = Utf8ToUtf16(name);
  for (size_t i = 0; i < items_.size(); ++i) {
    const std::string& line = items_[i].text;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (Compare(Utf8ToUtf16(std::string_view(line).substr(0, eq)), key) == 0) return static_cast<int>(i);
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  const int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (index < 0) {
    Add(std::move(line));
  } else if (sorted_) {
    // A sorted list keeps its order: the line is taken out and added again.
    Delete(index);
    Add(std::move(line));
  } else {
    SetStrings(index, std::move(line));
  }
}

void TStringList::LoadFromFile(const std::string& path) {
  const std::string native = MapPath(path);
  FileDescriptor fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw EOSError("Datei " + path + " kann nicht geöffnet werden", errno);
  std::string bytes;
  if (!ReadToEnd(fd.get(), bytes)) throw EOSError("Datei " + path + " kann nicht geöffnet werden", errno);
  SetText(Cp1252ToUtf8(bytes));
}

void TStringList::SaveToFile(const std::string& path) const {
  WriteFileReplacing(MapPath(path), Utf8ToCp1252(Text()), path);
}

}  // namespace rtl
