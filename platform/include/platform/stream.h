#pragma once
// Binary file streams, little-endian.
//
// Reads past the end return 0 (or the text read so far) and mark the stream as failed.
// Reading goes through a buffer of the stream's own, so a byte or the end costs no system call.
// Writing goes to a temporary file beside the target, which Close renames over the target
// only when every write succeeded: a failed save never loses the previous file, and says so in
// one line on stderr. Temporary files of the same target left by a writer that is gone (killed
// mid-save) are removed when the target is next opened for writing. Once a stream has been
// opened for writing, a file-size limit makes writes fail instead of ending the program.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class TStream;
using TStreamRef = std::shared_ptr<TStream>;

class TStream {
public:
    ~TStream();
    int ReadInt();
    void WriteInt(int v);
    double ReadDouble();
    void WriteDouble(double v);
    // Exactly n bytes, each read as the Latin-1 character of that code.
    std::string ReadString(int n);
    // Each character's low 8 bits, no length, no terminator.
    void WriteString(const std::string& text);
    // Bytes up to LF, NUL or the end (LF/NUL consumed); every CR dropped.
    std::string ReadLine();
    // The characters' low 8 bits, then CR LF.
    void WriteLine(const std::string& text);
    int ReadByte() { return bufPos_ < bufEnd_ ? buf_[bufPos_++] : ReadByteSlow(); }
    void WriteByte(int b);
    // A writer, or a reader once closed, is always at its end.
    int Eof() const { return fd_ < 0 || ReadPosition() >= size_ ? 1 : 0; }
    int64_t Position() const;
    int64_t Size() const;
    // Whether any read came short or any write failed.
    bool Failed() const { return failed_; }
    // For writers: 1 when the file reached its place intact. A stream dropped without Close
    // is closed then.
    int Close();

private:
    friend TStreamRef OpenStreamImpl(const std::string&, bool, const std::string&);
    bool ReadRaw(void* dst, size_t n);
    bool Refill();
    int ReadByteSlow();
    int64_t ReadPosition() const { return bufOffset_ - int64_t(bufEnd_ - bufPos_); }
    void WriteRaw(const void* src, size_t n);
    void Fail(int error);
    int fd_ = -1;                  // a reader's file
    std::FILE* file_ = nullptr;    // a writer's temporary file
    std::unique_ptr<unsigned char[]> buf_;
    size_t bufSize_ = 0, bufPos_ = 0, bufEnd_ = 0;
    int64_t bufOffset_ = 0;        // file offset just after the buffered bytes
    bool writing_ = false;
    bool failed_ = false;
    int error_ = 0;                // the first failed write's errno
    std::string path_, tempPath_;
    std::string name_;             // the file a writer's messages name
    int64_t size_ = 0;
};

// 0 none, 1 file, 2 directory.
int PathKind(const std::string& path);
// No stream (nullptr) when the file cannot be opened. Only regular files are read or replaced:
// a directory, FIFO, device or socket in the file's place, or at the end of its symbolic link, is
// left alone. Every file refused says so in one line on stderr, naming it and why; a missing
// file to read is no refusal and says nothing.
TStreamRef OpenFileForReading(const std::string& path);
TStreamRef OpenFileForWriting(const std::string& path);
// The messages name `name` instead: for a copy written in place of the file it stands for.
TStreamRef OpenFileForWriting(const std::string& path, const std::string& name);
TStreamRef OpenStreamForReading(const std::string& path);
TStreamRef OpenStreamForWriting(const std::string& path);

// Null-safe forms of the stream's Eof and Close.
struct TIO {
    static int Eof(const TStreamRef& s) { return s ? s->Eof() : 1; }
    static int Close(const TStreamRef& s) { return s ? s->Close() : 0; }
};
