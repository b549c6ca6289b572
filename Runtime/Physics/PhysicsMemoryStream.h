#pragma once
// The in-memory stream cooked meshes travel in between the cooking and the kit's mesh creation.
// Over a caller's bytes (not owned) or over an owned buffer that grows as it is written. Reads stop
// at the bytes written (the caller's size for a caller's buffer): a read past that end reads
// nothing and leaves the destination as it was.
#include <cstdint>

#include "PhysicsKit/PhysicsKit.h"

class PhysicsMemoryStream : public NxStream
{
public:
    // Over size bytes of the caller's, which must outlive the stream.
    PhysicsMemoryStream(const uint8_t* data, uint32_t size);
    // Empty, with an owned buffer of the given capacity.
    explicit PhysicsMemoryStream(uint32_t capacity);
    ~PhysicsMemoryStream() override;
    PhysicsMemoryStream(const PhysicsMemoryStream&) = delete;
    PhysicsMemoryStream& operator=(const PhysicsMemoryStream&) = delete;

    uint8_t readByte() const override;
    uint16_t readWord() const override;
    uint32_t readDword() const override;
    float readFloat() const override;
    double readDouble() const override;
    void readBuffer(void* buffer, uint32_t size) const override;
    NxStream& storeByte(uint8_t value) override;
    NxStream& storeWord(uint16_t value) override;
    NxStream& storeDword(uint32_t value) override;
    NxStream& storeFloat(float value) override;
    NxStream& storeDouble(double value) override;
    NxStream& storeBuffer(const void* buffer, uint32_t size) override;
    uint64_t bytesLeft() const override { return m_WritePosition - m_ReadPosition; }

    uint32_t GetReadPosition() const { return m_ReadPosition; }
    uint32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetData() const { return m_Buffer; }

private:
    template<class T>
    T Read() const
    {
        T value = T();
        readBuffer(&value, sizeof(T));
        return value;
    }

    bool m_OwnsBuffer;
    mutable uint32_t m_ReadPosition = 0;
    uint32_t m_WritePosition = 0;
    uint32_t m_Capacity = 0;
    uint8_t* m_Buffer = nullptr;
};
