#include "platform/stream.h"

TStreamRef OpenStreamImpl(const std::string&, bool) { return nullptr; }
TStream::~TStream() {}
int TStream::ReadInt() { return 0; }
void TStream::WriteInt(int) {}
double TStream::ReadDouble() { return 0; }
void TStream::WriteDouble(double) {}
std::string TStream::ReadString(int) { return {}; }
void TStream::WriteString(const std::string&) {}
std::string TStream::ReadLine() { return {}; }
void TStream::WriteLine(const std::string&) {}
int TStream::ReadByte() { return 0; }
void TStream::WriteByte(int) {}
int TStream::Eof() const { return 1; }
int64_t TStream::Position() const { return 0; }
int64_t TStream::Size() const { return 0; }
int TStream::Close() { return 0; }
bool TStream::ReadRaw(void*, size_t) { return false; }
void TStream::WriteRaw(const void*, size_t) {}
int PathKind(const std::string&) { return 0; }
TStreamRef OpenFileForReading(const std::string&) { return nullptr; }
TStreamRef OpenFileForWriting(const std::string&) { return nullptr; }
TStreamRef OpenStreamForReading(const std::string&) { return nullptr; }
TStreamRef OpenStreamForWriting(const std::string&) { return nullptr; }
