#pragma once

#include "CoreMinimal.h"
#include "Templates/UniquePtr.h"

/** Read access to an index buffer stored with 16- or 32-bit indices. */
class FRawStaticIndexBuffer16or32Interface
{
public:
	virtual ~FRawStaticIndexBuffer16or32Interface() = default;

	/** Number of indices. */
	virtual int32 Num() const = 0;

	/** Index at Position, widened to 32 bits; Position must be below Num(). */
	virtual uint32 Get(uint32 Position) const = 0;

	/** Replaces OutArray with every index, widened to 32 bits. */
	virtual void GetCopy(TArray<uint32>& OutArray) const = 0;

	/** Number of bytes per stored index: 2 or 4. */
	virtual int32 GetDataTypeSize() const = 0;
};

/** An index buffer whose indices are stored as IndexType. */
template <typename IndexType>
class FRawStaticIndexBuffer16or32 final : public FRawStaticIndexBuffer16or32Interface
{
public:
	explicit FRawStaticIndexBuffer16or32(const TArray<uint32>& InIndices)
	{
		Indices.Reserve(InIndices.Num());
		for (const uint32 Index : InIndices)
		{
			check(Index <= static_cast<uint32>(static_cast<IndexType>(~IndexType(0))));
			Indices.Add(static_cast<IndexType>(Index));
		}
	}

	virtual int32 Num() const override { return Indices.Num(); }

	virtual uint32 Get(uint32 Position) const override
	{
		check(Position < static_cast<uint32>(Indices.Num()));
		return Indices[static_cast<int32>(Position)];
	}

	virtual void GetCopy(TArray<uint32>& OutArray) const override
	{
		OutArray.Reset(Indices.Num());
		for (const IndexType Index : Indices)
		{
			OutArray.Add(Index);
		}
	}

	virtual int32 GetDataTypeSize() const override { return sizeof(IndexType); }

private:
	TArray<IndexType> Indices;
};

/** Owns a skeletal LOD's index buffer, sized to 16 or 32 bits per index. */
class FMultiSizeIndexContainer
{
public:
	FMultiSizeIndexContainer() = default;
	FMultiSizeIndexContainer(const FMultiSizeIndexContainer& Other) { *this = Other; }
	FMultiSizeIndexContainer& operator=(const FMultiSizeIndexContainer& Other)
	{
		if (this != &Other)
		{
			TArray<uint32> Copy;
			if (Other.IndexBuffer)
			{
				Other.IndexBuffer->GetCopy(Copy);
				RebuildIndexBuffer(static_cast<uint8>(Other.IndexBuffer->GetDataTypeSize()), Copy);
			}
			else
			{
				IndexBuffer.Reset();
			}
		}
		return *this;
	}
	FMultiSizeIndexContainer(FMultiSizeIndexContainer&&) = default;
	FMultiSizeIndexContainer& operator=(FMultiSizeIndexContainer&&) = default;

	/** Stores NewArray with DataTypeSize (2 or 4) bytes per index; every index must fit. */
	void RebuildIndexBuffer(uint8 DataTypeSize, const TArray<uint32>& NewArray)
	{
		check(DataTypeSize == sizeof(uint16) || DataTypeSize == sizeof(uint32));
		if (DataTypeSize == sizeof(uint16))
		{
			IndexBuffer = MakeUnique<FRawStaticIndexBuffer16or32<uint16>>(NewArray);
		}
		else
		{
			IndexBuffer = MakeUnique<FRawStaticIndexBuffer16or32<uint32>>(NewArray);
		}
	}

	bool IsIndexBufferValid() const { return IndexBuffer.IsValid(); }

	/** The index buffer, or null before one was built. */
	FRawStaticIndexBuffer16or32Interface* GetIndexBuffer() { return IndexBuffer.Get(); }
	const FRawStaticIndexBuffer16or32Interface* GetIndexBuffer() const { return IndexBuffer.Get(); }

	int32 GetDataTypeSize() const { return IndexBuffer ? IndexBuffer->GetDataTypeSize() : 0; }

private:
	TUniquePtr<FRawStaticIndexBuffer16or32Interface> IndexBuffer;
};
