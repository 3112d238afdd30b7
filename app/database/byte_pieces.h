#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// Text as it is made, piece by piece, in order.
using ByteSink = std::function<void(QByteArrayView bytes)>;

// Collects text and hands it to the sink about a megabyte at a time, in one buffer kept for all: a file
// written from a large store is never held whole.
class PieceBuffer {
public:
    static constexpr qsizetype kPieceBytes = 1 << 20;

    explicit PieceBuffer(const ByteSink& sink)
        : m_sink(sink)
    {
        m_text.reserve(kPieceBytes + kPieceBytes / 4);
    }

    // Where the text is appended.
    QByteArray& text() { return m_text; }
    // Hands on what is held once it makes a piece.
    void maybeFlush()
    {
        if (m_text.size() >= kPieceBytes)
            flush();
    }
    void flush()
    {
        if (!m_text.isEmpty())
            m_sink(m_text);
        m_text.resize(0);
    }

private:
    const ByteSink& m_sink;
    QByteArray m_text;
};
