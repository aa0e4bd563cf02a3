// Reading a part's header: which content headers it has and the values of
// their parameters. Works on a part's header entries as the mail
// conversion keeps them: the header lines, the line that ended them, one
// empty entry.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parvonel::headertext {

// A part's header entries with its first Content-Type,
// Content-Transfer-Encoding and Content-Disposition found in one pass,
// each with its folded lines: the questions below ask a part's header for
// them several times. It refers to the entries, which must outlive it.
// Given the entries themselves, a question finds them afresh.
class ContentHeaders {
 public:
  enum Which { kType, kTransferEncoding, kDisposition };
  // Implicit: a part's entries can be asked as they are.
  ContentHeaders(const std::vector<std::string>& entries);  // NOLINT(google-explicit-constructor)
  const std::vector<std::string>& Entries() const { return entries_; }
  // The entries [first, end) of the header; first == end when the part
  // has none.
  std::pair<std::size_t, std::size_t> Span(Which which) const { return spans_[which]; }
  // Whether "multipart/", "message/rfc822" or "application/mac-binhex40"
  // stands anywhere in the Content-Type, in any letter case.
  enum TypeMark : unsigned { kMultipart = 1, kMessage = 2, kBinHex = 4 };
  bool TypeHas(TypeMark mark) const { return (type_marks_ & mark) != 0; }

 private:
  const std::vector<std::string>& entries_;
  std::array<std::pair<std::size_t, std::size_t>, 3> spans_{};
  unsigned type_marks_ = 0;
};

// The content header with its folded lines joined on as they stand, their
// leading blanks kept; empty when the header has none.
std::string JoinedHeader(const ContentHeaders& part, ContentHeaders::Which which);

// The value of the parameter `name` (lower case, without "=") in a header
// text: a quoted value up to its closing quote, a bare one up to ";" or the
// end, without the blanks around it. nullopt when the parameter is absent
// or its quoted value does not close within the value window.
std::optional<std::string> ParamValue(std::string_view text, std::string_view name);

// The boundary of a multipart part (a container), or empty.
std::string ContainerBoundary(const ContentHeaders& part);
// A message/rfc822 part whose body is a message as it stands (no transfer
// encoding, or 7bit, 8bit or binary).
bool IsEmbeddedMessage(const ContentHeaders& part);
// An application/mac-binhex40 part: always for the decoder.
bool IsBinHexPart(const ContentHeaders& part);
// The part's Content-Transfer-Encoding value in lower case, or nullopt.
std::optional<std::string> TransferEncoding(const ContentHeaders& part);
// The header names a file: a filename parameter in its
// Content-Disposition or a name parameter in its Content-Type, in any form.
bool NamesAFile(const ContentHeaders& part);

}  // namespace parvonel::headertext
