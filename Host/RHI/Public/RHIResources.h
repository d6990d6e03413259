#pragma once

#include "CoreMinimal.h"
#include "RHIDefinitions.h"

#include <atomic>
#include <utility>

/**
 * Base of every RHI object. References are counted; the last release hands the object to the
 * back end, which destroys it only once the GPU work recorded so far has finished.
 */
class RHI_API FRHIResource
{
public:
	FRHIResource() = default;
	FRHIResource(const FRHIResource&) = delete;
	FRHIResource& operator=(const FRHIResource&) = delete;

	uint32 AddRef() const { return ++NumRefs; }
	uint32 Release() const;
	uint32 GetRefCount() const { return NumRefs.load(); }

protected:
	virtual ~FRHIResource() = default;
	friend class FVulkanDynamicRHI;

private:
	mutable std::atomic<uint32> NumRefs{0};
};

template <typename T>
class TRefCountPtr
{
public:
	TRefCountPtr() = default;
	TRefCountPtr(T* InReference)
		: Reference(InReference)
	{
		if (Reference)
		{
			Reference->AddRef();
		}
	}
	TRefCountPtr(const TRefCountPtr& Other)
		: TRefCountPtr(Other.Reference) {}
	TRefCountPtr(TRefCountPtr&& Other) noexcept
		: Reference(std::exchange(Other.Reference, nullptr)) {}
	~TRefCountPtr() { SafeRelease(); }
	TRefCountPtr& operator=(const TRefCountPtr& Other)
	{
		TRefCountPtr(Other).Swap(*this);
		return *this;
	}
	TRefCountPtr& operator=(TRefCountPtr&& Other) noexcept
	{
		TRefCountPtr(std::move(Other)).Swap(*this);
		return *this;
	}
	TRefCountPtr& operator=(T* InReference)
	{
		TRefCountPtr(InReference).Swap(*this);
		return *this;
	}

	T* GetReference() const { return Reference; }
	T* operator->() const { return Reference; }
	T& operator*() const { return *Reference; }
	operator T*() const { return Reference; }
	bool IsValid() const { return Reference != nullptr; }
	void SafeRelease()
	{
		if (T* Old = std::exchange(Reference, nullptr))
		{
			Old->Release();
		}
	}
	void Swap(TRefCountPtr& Other) { std::swap(Reference, Other.Reference); }

private:
	T* Reference = nullptr;
};

/** Raw bytes handed over at creation; the buffer copies them. */
class FResourceArrayInterface
{
public:
	virtual ~FResourceArrayInterface() = default;
	virtual const void* GetResourceData() const = 0;
	virtual uint32 GetResourceDataSize() const = 0;
};

template <typename ElementType>
class TResourceArray : public TArray<ElementType>, public FResourceArrayInterface
{
public:
	using TArray<ElementType>::TArray;
	virtual const void* GetResourceData() const override { return this->GetData(); }
	virtual uint32 GetResourceDataSize() const override { return uint32(this->Num() * sizeof(ElementType)); }
};

struct FRHIResourceCreateInfo
{
	FRHIResourceCreateInfo() = default;
	explicit FRHIResourceCreateInfo(const TCHAR* InDebugName)
		: DebugName(InDebugName) {}
	FRHIResourceCreateInfo(const TCHAR* InDebugName, FResourceArrayInterface* InResourceArray)
		: ResourceArray(InResourceArray), DebugName(InDebugName) {}

	FResourceArrayInterface* ResourceArray = nullptr;
	const TCHAR* DebugName = nullptr;
};

class RHI_API FRHIBuffer : public FRHIResource
{
public:
	uint32 GetSize() const { return Size; }
	uint32 GetStride() const { return Stride; }
	EBufferUsageFlags GetUsage() const { return Usage; }
	const FString& GetName() const { return Name; }
	/** The access state the tracker believes the buffer is in after the commands recorded so far. */
	ERHIAccess GetTrackedAccess() const { return TrackedAccess; }

protected:
	FRHIBuffer(uint32 InSize, uint32 InStride, EBufferUsageFlags InUsage, ERHIAccess InAccess, FString InName)
		: Size(InSize), Stride(InStride), Usage(InUsage), Name(std::move(InName)), TrackedAccess(InAccess) {}

	uint32 Size;
	uint32 Stride;
	EBufferUsageFlags Usage;
	FString Name;
	ERHIAccess TrackedAccess;
	/** A dispatch wrote it through a UAV and no barrier has followed yet. */
	bool bWrittenWithoutBarrier = false;
	friend class FRHICommandListImmediate;
	friend class FVulkanBindings;
};

/** Typed views read through a format; structured and byte-address views read raw memory. */
enum class ERHIViewKind : uint8
{
	Typed,
	Structured,
	ByteAddress,
};

class RHI_API FRHIView : public FRHIResource
{
public:
	FRHIBuffer* GetBuffer() const { return Buffer.GetReference(); }
	ERHIViewKind GetKind() const { return Kind; }
	EPixelFormat GetFormat() const { return Format; }
	uint32 GetOffset() const { return Offset; }
	uint32 GetNumBytes() const { return NumBytes; }

protected:
	FRHIView(FRHIBuffer* InBuffer, ERHIViewKind InKind, EPixelFormat InFormat, uint32 InOffset, uint32 InNumBytes)
		: Buffer(InBuffer), Kind(InKind), Format(InFormat), Offset(InOffset), NumBytes(InNumBytes) {}

	TRefCountPtr<FRHIBuffer> Buffer;
	ERHIViewKind Kind;
	EPixelFormat Format;
	uint32 Offset;
	uint32 NumBytes;
};

class RHI_API FRHIShaderResourceView : public FRHIView
{
protected:
	using FRHIView::FRHIView;
};

class RHI_API FRHIUnorderedAccessView : public FRHIView
{
protected:
	using FRHIView::FRHIView;
};

/** What a shader expects at one descriptor binding; reflection fills these in a later layer. */
enum class ERHIBindingKind : uint8
{
	/** Buffer<T>: read through a format. */
	TypedSRV,
	/** RWBuffer<T>. */
	TypedUAV,
	/** StructuredBuffer<T> / ByteAddressBuffer: a read-only storage buffer. */
	StorageSRV,
	/** RWStructuredBuffer<T> / RWByteAddressBuffer. */
	StorageUAV,
	/** A block of constants (the loose parameters' "$Global"), set with SetShaderUniformData. */
	UniformBuffer,
};

struct FRHIShaderBinding
{
	uint32 Set = 0;
	uint32 Binding = 0;
	ERHIBindingKind Kind = ERHIBindingKind::TypedSRV;
	/** For typed bindings, the format the shader reads (PF_Unknown accepts any). */
	EPixelFormat Format = PF_Unknown;
	/** For uniform buffers, the bytes the shader reads (0 accepts any size). */
	uint32 UniformBufferSize = 0;
	/** The stages that read it; None stands for the stage of the shader that declares it. */
	ERHIShaderStages Stages = ERHIShaderStages::None;
};

class RHI_API FRHIComputeShader : public FRHIResource
{
public:
	const TArray<FRHIShaderBinding>& GetBindings() const { return Bindings; }
	const FString& GetEntryPoint() const { return EntryPoint; }

protected:
	FRHIComputeShader(TArray<FRHIShaderBinding> InBindings, FString InEntryPoint)
		: Bindings(std::move(InBindings)), EntryPoint(std::move(InEntryPoint)) {}

	TArray<FRHIShaderBinding> Bindings;
	FString EntryPoint;
};

/**
 * CPU-readable memory that a buffer is copied into (FRHICommandListImmediate::CopyToStagingBuffer)
 * and that is locked for reading once the copy has run. Its memory grows to the largest copy.
 */
class RHI_API FRHIStagingBuffer : public FRHIResource
{
protected:
	FRHIStagingBuffer() = default;
};

using FBufferRHIRef = TRefCountPtr<FRHIBuffer>;
using FStagingBufferRHIRef = TRefCountPtr<FRHIStagingBuffer>;
using FShaderResourceViewRHIRef = TRefCountPtr<FRHIShaderResourceView>;
using FUnorderedAccessViewRHIRef = TRefCountPtr<FRHIUnorderedAccessView>;
using FComputeShaderRHIRef = TRefCountPtr<FRHIComputeShader>;
