#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>

namespace engine {

// A stored or received text, every character kept: QString::fromUtf8 takes a leading U+FEFF for a byte-order
// mark and drops it, so a title that starts with one would lose it at each read and the next save would
// write it back shortened.
QString utf8Text(QByteArrayView bytes);
inline QString utf8Text(const std::string& bytes)
{
    return utf8Text(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

} // namespace engine
