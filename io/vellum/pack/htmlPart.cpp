#include <htmlwriter/htmlPart.h>

#include <vcore/vx_wstring.h>

namespace vellum {

HtmlPart::HtmlPart() = default;

HtmlPart::HtmlPart(File* file) : file_(file) {}

HtmlPart::HtmlPart(const HtmlPart& other) = default;

// Copying a shared pointer takes the new share before the old one is dropped, so assigning a
// part to itself or to a part of the same File keeps that File alive.
HtmlPart& HtmlPart::operator=(const HtmlPart& other) {
  file_ = other.file_;
  path_ = other.path_;
  return *this;
}

HtmlPart::~HtmlPart() = default;

void HtmlPart::setFile(File* file) { file_.reset(file); }

void HtmlPart::setPath(const unsigned short* path) { path_ = vcore::make_wstring(path); }

IStream* HtmlPart::getStream() { return file_ ? file_->stream() : nullptr; }

const unsigned short* HtmlPart::path() const { return path_.c_str(); }

bool HtmlPart::isValid() const { return file_ && file_->isValid(); }

}  // namespace vellum
