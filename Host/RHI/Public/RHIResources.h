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

enum class EClearBinding : uint8
{
	ENoneBound,
	EColorBound,
	EDepthStencilBound,
};

/** The value a texture is cleared to by a render pass whose load action is Clear. */
struct RHI_API FClearValueBinding
{
	FClearValueBinding()
		: ColorBinding(EClearBinding::EColorBound), Color(0.0f, 0.0f, 0.0f, 0.0f) {}
	explicit FClearValueBinding(EClearBinding InBinding)
		: ColorBinding(InBinding) {}
	explicit FClearValueBinding(const FLinearColor& InClearColor)
		: ColorBinding(EClearBinding::EColorBound), Color(InClearColor) {}
	explicit FClearValueBinding(float DepthClearValue, uint32 StencilClearValue = 0)
		: ColorBinding(EClearBinding::EDepthStencilBound), Depth(DepthClearValue), Stencil(StencilClearValue) {}

	FLinearColor GetClearColor() const { return Color; }
	void GetDepthStencil(float& OutDepth, uint32& OutStencil) const
	{
		OutDepth = Depth;
		OutStencil = Stencil;
	}

	EClearBinding ColorBinding;
	FLinearColor Color;
	float Depth = 0.0f;
	uint32 Stencil = 0;

	static const FClearValueBinding None;
	static const FClearValueBinding Black;
	static const FClearValueBinding White;
	static const FClearValueBinding Transparent;
	static const FClearValueBinding DepthOne;
	static const FClearValueBinding DepthZero;
	static const FClearValueBinding DepthNear;
	static const FClearValueBinding DepthFar;
};

/** What a texture is: shape, format, uses and clear value. */
struct FRHITextureDesc
{
	ETextureDimension Dimension = ETextureDimension::Texture2D;
	ETextureCreateFlags Flags = ETextureCreateFlags::None;
	EPixelFormat Format = PF_Unknown;
	FIntPoint Extent = FIntPoint(1, 1);
	uint16 Depth = 1;
	uint16 ArraySize = 1;
	uint8 NumMips = 1;
	uint8 NumSamples = 1;
	FClearValueBinding ClearValue;
};

/**
 * A texture to create, built in the engine's chained style:
 * FRHITextureCreateDesc::Create2D(TEXT("Scene"), 64, 64, PF_R8G8B8A8).SetFlags(TexCreate_RenderTargetable)
 *   .SetClearValue(FClearValueBinding(FLinearColor::Black)).SetInitialState(ERHIAccess::RTV)
 */
struct RHI_API FRHITextureCreateDesc : public FRHITextureDesc
{
	static FRHITextureCreateDesc Create2D(const TCHAR* InDebugName);
	static FRHITextureCreateDesc Create2D(const TCHAR* InDebugName, FIntPoint InExtent, EPixelFormat InFormat);
	static FRHITextureCreateDesc Create2D(const TCHAR* InDebugName, int32 SizeX, int32 SizeY, EPixelFormat InFormat);

	FRHITextureCreateDesc& SetExtent(const FIntPoint& InExtent)
	{
		Extent = InExtent;
		return *this;
	}
	FRHITextureCreateDesc& SetExtent(int32 InX, int32 InY) { return SetExtent(FIntPoint(InX, InY)); }
	FRHITextureCreateDesc& SetFormat(EPixelFormat InFormat)
	{
		Format = InFormat;
		return *this;
	}
	FRHITextureCreateDesc& SetFlags(ETextureCreateFlags InFlags)
	{
		Flags = InFlags;
		return *this;
	}
	FRHITextureCreateDesc& AddFlags(ETextureCreateFlags InFlags)
	{
		Flags |= InFlags;
		return *this;
	}
	FRHITextureCreateDesc& SetClearValue(const FClearValueBinding& InClearValue)
	{
		ClearValue = InClearValue;
		return *this;
	}
	FRHITextureCreateDesc& SetNumMips(uint8 InNumMips)
	{
		NumMips = InNumMips;
		return *this;
	}
	FRHITextureCreateDesc& SetNumSamples(uint8 InNumSamples)
	{
		NumSamples = InNumSamples;
		return *this;
	}
	/** Unknown picks the state from the flags: RTV, DSVWrite, SRVMask, else CopyDest. */
	FRHITextureCreateDesc& SetInitialState(ERHIAccess InInitialState)
	{
		InitialState = InInitialState;
		return *this;
	}
	FRHITextureCreateDesc& SetDebugName(const TCHAR* InDebugName)
	{
		DebugName = InDebugName;
		return *this;
	}

	const TCHAR* DebugName = nullptr;
	ERHIAccess InitialState = ERHIAccess::Unknown;
};

/** A 2D image on the GPU, tracked like a buffer: its access state, and in Vulkan its layout. */
class RHI_API FRHITexture : public FRHIResource
{
public:
	const FRHITextureDesc& GetDesc() const { return Desc; }
	FIntPoint GetSizeXY() const { return Desc.Extent; }
	FIntVector GetSizeXYZ() const { return FIntVector(Desc.Extent.X, Desc.Extent.Y, Desc.Depth); }
	EPixelFormat GetFormat() const { return Desc.Format; }
	ETextureCreateFlags GetFlags() const { return Desc.Flags; }
	const FClearValueBinding& GetClearBinding() const { return Desc.ClearValue; }
	const FString& GetName() const { return Name; }
	/** The access state the tracker believes the texture is in after the commands recorded so far. */
	ERHIAccess GetTrackedAccess() const { return TrackedAccess; }

protected:
	FRHITexture(const FRHITextureDesc& InDesc, ERHIAccess InAccess, FString InName)
		: Desc(InDesc), Name(std::move(InName)), TrackedAccess(InAccess) {}

	FRHITextureDesc Desc;
	FString Name;
	ERHIAccess TrackedAccess;
	friend class FRHICommandListImmediate;
};

enum class ERenderTargetLoadAction : uint8
{
	ENoAction,
	ELoad,
	/** Fill with the texture's clear value (FRHITextureCreateDesc::SetClearValue). */
	EClear,
};

enum class ERenderTargetStoreAction : uint8
{
	ENoAction,
	EStore,
	EMultisampleResolve,
};

/** What a render pass does with a target's contents at its start and end: (load << 2) | store. */
enum class ERenderTargetActions : uint8
{
	DontLoad_DontStore = (uint8(ERenderTargetLoadAction::ENoAction) << 2) | uint8(ERenderTargetStoreAction::ENoAction),
	DontLoad_Store = (uint8(ERenderTargetLoadAction::ENoAction) << 2) | uint8(ERenderTargetStoreAction::EStore),
	Clear_Store = (uint8(ERenderTargetLoadAction::EClear) << 2) | uint8(ERenderTargetStoreAction::EStore),
	Load_Store = (uint8(ERenderTargetLoadAction::ELoad) << 2) | uint8(ERenderTargetStoreAction::EStore),
	Clear_DontStore = (uint8(ERenderTargetLoadAction::EClear) << 2) | uint8(ERenderTargetStoreAction::ENoAction),
	Load_DontStore = (uint8(ERenderTargetLoadAction::ELoad) << 2) | uint8(ERenderTargetStoreAction::ENoAction),
	Clear_Resolve = (uint8(ERenderTargetLoadAction::EClear) << 2) | uint8(ERenderTargetStoreAction::EMultisampleResolve),
	Load_Resolve = (uint8(ERenderTargetLoadAction::ELoad) << 2) | uint8(ERenderTargetStoreAction::EMultisampleResolve),
};

inline ERenderTargetLoadAction GetLoadAction(ERenderTargetActions Action) { return ERenderTargetLoadAction(uint8(Action) >> 2); }
inline ERenderTargetStoreAction GetStoreAction(ERenderTargetActions Action) { return ERenderTargetStoreAction(uint8(Action) & 3); }

/** The actions of a depth-stencil target: (depth actions << 4) | stencil actions. */
enum class EDepthStencilTargetActions : uint8
{
	DontLoad_DontStore = (uint8(ERenderTargetActions::DontLoad_DontStore) << 4) | uint8(ERenderTargetActions::DontLoad_DontStore),
	DontLoad_StoreDepthStencil = (uint8(ERenderTargetActions::DontLoad_Store) << 4) | uint8(ERenderTargetActions::DontLoad_Store),
	ClearDepthStencil_StoreDepthStencil = (uint8(ERenderTargetActions::Clear_Store) << 4) | uint8(ERenderTargetActions::Clear_Store),
	LoadDepthStencil_StoreDepthStencil = (uint8(ERenderTargetActions::Load_Store) << 4) | uint8(ERenderTargetActions::Load_Store),
	LoadDepthNotStencil_DontStore = (uint8(ERenderTargetActions::Load_DontStore) << 4) | uint8(ERenderTargetActions::DontLoad_DontStore),
	ClearDepthStencil_DontStoreDepthStencil = (uint8(ERenderTargetActions::Clear_DontStore) << 4) | uint8(ERenderTargetActions::Clear_DontStore),
	LoadDepthStencil_DontStoreDepthStencil = (uint8(ERenderTargetActions::Load_DontStore) << 4) | uint8(ERenderTargetActions::Load_DontStore),
	ClearDepthStencil_StoreDepthNotStencil = (uint8(ERenderTargetActions::Clear_Store) << 4) | uint8(ERenderTargetActions::Clear_DontStore),
};

inline ERenderTargetActions GetDepthActions(EDepthStencilTargetActions Action) { return ERenderTargetActions(uint8(Action) >> 4); }
inline ERenderTargetActions GetStencilActions(EDepthStencilTargetActions Action) { return ERenderTargetActions(uint8(Action) & 15); }

/** Whether a render pass writes or only reads the depth and stencil of its depth target. */
struct FExclusiveDepthStencil
{
	enum Type : uint8
	{
		DepthNop = 0,
		DepthRead = 1 << 0,
		DepthWrite = 1 << 1,
		DepthMask = 0x0f,
		StencilNop = 0,
		StencilRead = 1 << 4,
		StencilWrite = 1 << 5,
		StencilMask = 0xf0,

		DepthNop_StencilNop = DepthNop | StencilNop,
		DepthRead_StencilNop = DepthRead | StencilNop,
		DepthWrite_StencilNop = DepthWrite | StencilNop,
		DepthRead_StencilRead = DepthRead | StencilRead,
		DepthWrite_StencilRead = DepthWrite | StencilRead,
		DepthRead_StencilWrite = DepthRead | StencilWrite,
		DepthWrite_StencilWrite = DepthWrite | StencilWrite,
	};

	FExclusiveDepthStencil(Type InValue = DepthNop_StencilNop)
		: Value(InValue) {}

	bool IsUsingDepth() const { return (Value & DepthMask) != DepthNop; }
	bool IsDepthWrite() const { return (Value & DepthMask) == DepthWrite; }
	bool IsStencilWrite() const { return (Value & StencilMask) == StencilWrite; }
	bool IsAnyWrite() const { return IsDepthWrite() || IsStencilWrite(); }
	/** The state the depth target must be in for the pass: DSVWrite when it writes, else DSVRead. */
	ERHIAccess GetRequiredAccess() const { return IsAnyWrite() ? ERHIAccess::DSVWrite : ERHIAccess::DSVRead; }

	Type Value;
};

/** The engine's limit on colour targets of one render pass. */
constexpr int32 MaxSimultaneousRenderTargets = 8;

/** The targets of a render pass and what it does with their contents. Null entries end the colour list. */
struct FRHIRenderPassInfo
{
	struct FColorEntry
	{
		FRHITexture* RenderTarget = nullptr;
		FRHITexture* ResolveTarget = nullptr;
		int32 ArraySlice = -1;
		uint8 MipIndex = 0;
		ERenderTargetActions Action = ERenderTargetActions::DontLoad_DontStore;
	};
	struct FDepthStencilEntry
	{
		FRHITexture* DepthStencilTarget = nullptr;
		FRHITexture* ResolveTarget = nullptr;
		EDepthStencilTargetActions Action = EDepthStencilTargetActions::DontLoad_DontStore;
		FExclusiveDepthStencil ExclusiveDepthStencil;
	};

	FRHIRenderPassInfo() = default;
	/** Colour, no depth. */
	FRHIRenderPassInfo(FRHITexture* ColorRT, ERenderTargetActions ColorAction)
	{
		ColorRenderTargets[0].RenderTarget = ColorRT;
		ColorRenderTargets[0].Action = ColorAction;
	}
	/** Colour and depth. */
	FRHIRenderPassInfo(FRHITexture* ColorRT, ERenderTargetActions ColorAction, FRHITexture* DepthRT, EDepthStencilTargetActions DepthActions,
		FExclusiveDepthStencil InEDS = FExclusiveDepthStencil::DepthWrite_StencilWrite)
		: FRHIRenderPassInfo(ColorRT, ColorAction)
	{
		DepthStencilRenderTarget.DepthStencilTarget = DepthRT;
		DepthStencilRenderTarget.Action = DepthActions;
		DepthStencilRenderTarget.ExclusiveDepthStencil = InEDS;
	}
	/** Depth, no colour. */
	FRHIRenderPassInfo(FRHITexture* DepthRT, EDepthStencilTargetActions DepthActions, FExclusiveDepthStencil InEDS = FExclusiveDepthStencil::DepthWrite_StencilWrite)
	{
		DepthStencilRenderTarget.DepthStencilTarget = DepthRT;
		DepthStencilRenderTarget.Action = DepthActions;
		DepthStencilRenderTarget.ExclusiveDepthStencil = InEDS;
	}

	int32 GetNumColorRenderTargets() const
	{
		int32 Count = 0;
		while (Count < MaxSimultaneousRenderTargets && ColorRenderTargets[Count].RenderTarget)
		{
			++Count;
		}
		return Count;
	}

	FColorEntry ColorRenderTargets[MaxSimultaneousRenderTargets];
	FDepthStencilEntry DepthStencilRenderTarget;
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

/** A compiled shader of one stage: its SPIR-V entry point and the descriptor bindings it declares. */
class RHI_API FRHIShader : public FRHIResource
{
public:
	EShaderFrequency GetFrequency() const { return Frequency; }
	const TArray<FRHIShaderBinding>& GetBindings() const { return Bindings; }
	const FString& GetEntryPoint() const { return EntryPoint; }

protected:
	FRHIShader(EShaderFrequency InFrequency, TArray<FRHIShaderBinding> InBindings, FString InEntryPoint)
		: Frequency(InFrequency), Bindings(std::move(InBindings)), EntryPoint(std::move(InEntryPoint)) {}

	EShaderFrequency Frequency;
	TArray<FRHIShaderBinding> Bindings;
	FString EntryPoint;
};

class RHI_API FRHIComputeShader : public FRHIShader
{
protected:
	FRHIComputeShader(TArray<FRHIShaderBinding> InBindings, FString InEntryPoint)
		: FRHIShader(SF_Compute, std::move(InBindings), std::move(InEntryPoint)) {}
};

class RHI_API FRHIGraphicsShader : public FRHIShader
{
protected:
	using FRHIShader::FRHIShader;
};

/** One input of a vertex shader: the attribute its ATTRIBUTEn semantic names, and where the SPIR-V reads it. */
struct FRHIVertexShaderInput
{
	uint32 AttributeIndex = 0;
	uint32 Location = 0;
	/** Read as integers (int, uint) rather than floats. */
	bool bInteger = false;
};

class RHI_API FRHIVertexShader : public FRHIGraphicsShader
{
public:
	const TArray<FRHIVertexShaderInput>& GetInputs() const { return Inputs; }

protected:
	FRHIVertexShader(TArray<FRHIShaderBinding> InBindings, FString InEntryPoint, TArray<FRHIVertexShaderInput> InInputs)
		: FRHIGraphicsShader(SF_Vertex, std::move(InBindings), std::move(InEntryPoint)), Inputs(std::move(InInputs)) {}

	TArray<FRHIVertexShaderInput> Inputs;
};

class RHI_API FRHIPixelShader : public FRHIGraphicsShader
{
protected:
	FRHIPixelShader(TArray<FRHIShaderBinding> InBindings, FString InEntryPoint)
		: FRHIGraphicsShader(SF_Pixel, std::move(InBindings), std::move(InEntryPoint)) {}
};

/** One attribute of a vertex: which stream it comes from, where in the stream's vertex, and which shader input it feeds. */
struct FVertexElement
{
	uint8 StreamIndex = 0;
	uint8 Offset = 0;
	EVertexElementType Type = VET_None;
	/** The n of the vertex shader input declared with the semantic ATTRIBUTEn. */
	uint8 AttributeIndex = 0;
	/** Bytes from one vertex to the next in the stream; every element of a stream has the same. */
	uint16 Stride = 0;
	bool bUseInstanceIndex = false;

	FVertexElement() = default;
	FVertexElement(uint8 InStreamIndex, uint8 InOffset, EVertexElementType InType, uint8 InAttributeIndex, uint16 InStride, bool bInUseInstanceIndex = false)
		: StreamIndex(InStreamIndex), Offset(InOffset), Type(InType), AttributeIndex(InAttributeIndex), Stride(InStride), bUseInstanceIndex(bInUseInstanceIndex) {}
};

using FVertexDeclarationElementList = TArray<FVertexElement>;

class RHI_API FRHIVertexDeclaration : public FRHIResource
{
public:
	const FVertexDeclarationElementList& GetElements() const { return Elements; }

protected:
	explicit FRHIVertexDeclaration(FVertexDeclarationElementList InElements)
		: Elements(std::move(InElements)) {}

	FVertexDeclarationElementList Elements;
};

struct FRasterizerStateInitializerRHI
{
	ERasterizerFillMode FillMode = FM_Solid;
	ERasterizerCullMode CullMode = CM_None;
	float DepthBias = 0.0f;
	float SlopeScaleDepthBias = 0.0f;
	bool bAllowMSAA = true;
	bool bEnableLineAA = false;
};

struct FDepthStencilStateInitializerRHI
{
	bool bEnableDepthWrite = true;
	ECompareFunction DepthTest = CF_LessEqual;
};

struct FBlendStateInitializerRHI
{
	struct FRenderTarget
	{
		EBlendOperation ColorBlendOp = BO_Add;
		EBlendFactor ColorSrcBlend = BF_One;
		EBlendFactor ColorDestBlend = BF_Zero;
		EBlendOperation AlphaBlendOp = BO_Add;
		EBlendFactor AlphaSrcBlend = BF_One;
		EBlendFactor AlphaDestBlend = BF_Zero;
		EColorWriteMask ColorWriteMask = CW_RGBA;
	};
	/** One entry per colour target; without bUseIndependentRenderTargetBlendStates the first serves all. */
	FRenderTarget RenderTargets[MaxSimultaneousRenderTargets];
	bool bUseIndependentRenderTargetBlendStates = false;
	bool bUseAlphaToCoverage = false;
};

/** Fixed-function state: a description the pipeline bakes in, shared by every pipeline that names it. */
template <typename InitializerType>
class TRHIFixedFunctionState : public FRHIResource
{
public:
	explicit TRHIFixedFunctionState(const InitializerType& InInitializer)
		: Initializer(InInitializer) {}
	const InitializerType& GetInitializer() const { return Initializer; }

private:
	InitializerType Initializer;
};

class RHI_API FRHIRasterizerState : public TRHIFixedFunctionState<FRasterizerStateInitializerRHI>
{
public:
	using TRHIFixedFunctionState::TRHIFixedFunctionState;
};
class RHI_API FRHIDepthStencilState : public TRHIFixedFunctionState<FDepthStencilStateInitializerRHI>
{
public:
	using TRHIFixedFunctionState::TRHIFixedFunctionState;
};
class RHI_API FRHIBlendState : public TRHIFixedFunctionState<FBlendStateInitializerRHI>
{
public:
	using TRHIFixedFunctionState::TRHIFixedFunctionState;
};

/** The shaders of a graphics pipeline and the vertex layout that feeds them. */
struct FBoundShaderStateInput
{
	FRHIVertexDeclaration* VertexDeclarationRHI = nullptr;
	FRHIVertexShader* VertexShaderRHI = nullptr;
	/** Null for a pipeline that only writes depth. */
	FRHIPixelShader* PixelShaderRHI = nullptr;
};

/**
 * Everything a graphics pipeline is made of. The render-target formats must be those of the render
 * pass it is used in; FRHICommandListImmediate::ApplyCachedRenderTargets fills them from the open pass.
 */
struct FGraphicsPipelineStateInitializer
{
	FBoundShaderStateInput BoundShaderState;
	FRHIBlendState* BlendState = nullptr;
	FRHIRasterizerState* RasterizerState = nullptr;
	FRHIDepthStencilState* DepthStencilState = nullptr;
	EPrimitiveType PrimitiveType = PT_TriangleList;
	uint32 RenderTargetsEnabled = 0;
	EPixelFormat RenderTargetFormats[MaxSimultaneousRenderTargets] = {};
	EPixelFormat DepthStencilTargetFormat = PF_Unknown;
	uint16 NumSamples = 1;
};

/** A graphics pipeline; holds what its initializer named. */
class RHI_API FRHIGraphicsPipelineState : public FRHIResource
{
public:
	const FGraphicsPipelineStateInitializer& GetInitializer() const { return Initializer; }

protected:
	explicit FRHIGraphicsPipelineState(const FGraphicsPipelineStateInitializer& InInitializer)
		: Initializer(InInitializer) {}

	FGraphicsPipelineStateInitializer Initializer;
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
using FTextureRHIRef = TRefCountPtr<FRHITexture>;
using FStagingBufferRHIRef = TRefCountPtr<FRHIStagingBuffer>;
using FShaderResourceViewRHIRef = TRefCountPtr<FRHIShaderResourceView>;
using FUnorderedAccessViewRHIRef = TRefCountPtr<FRHIUnorderedAccessView>;
using FComputeShaderRHIRef = TRefCountPtr<FRHIComputeShader>;
using FVertexShaderRHIRef = TRefCountPtr<FRHIVertexShader>;
using FPixelShaderRHIRef = TRefCountPtr<FRHIPixelShader>;
using FVertexDeclarationRHIRef = TRefCountPtr<FRHIVertexDeclaration>;
using FRasterizerStateRHIRef = TRefCountPtr<FRHIRasterizerState>;
using FDepthStencilStateRHIRef = TRefCountPtr<FRHIDepthStencilState>;
using FBlendStateRHIRef = TRefCountPtr<FRHIBlendState>;
using FGraphicsPipelineStateRHIRef = TRefCountPtr<FRHIGraphicsPipelineState>;
