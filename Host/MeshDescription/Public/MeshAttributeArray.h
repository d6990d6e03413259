#pragma once

#include "CoreMinimal.h"
#include "MeshTypes.h"
#include "Templates/UniquePtr.h"

#include <type_traits>

/** The value types an attribute may hold; the stored tag keeps a saved description readable. */
enum class EMeshAttributeType : uint8
{
	Float,
	Vector2f,
	Vector3f,
	Name,
};

template <typename T>
constexpr EMeshAttributeType GetMeshAttributeType()
{
	if constexpr (std::is_same_v<T, float>)
	{
		return EMeshAttributeType::Float;
	}
	else if constexpr (std::is_same_v<T, FVector2f>)
	{
		return EMeshAttributeType::Vector2f;
	}
	else if constexpr (std::is_same_v<T, FVector3f>)
	{
		return EMeshAttributeType::Vector3f;
	}
	else
	{
		static_assert(std::is_same_v<T, FName>, "mesh attributes hold float, FVector2f, FVector3f or FName");
		return EMeshAttributeType::Name;
	}
}

/** One named attribute of one element kind: a value per element in each of its channels. */
class MESHDESCRIPTION_API FMeshAttributeArrayBase
{
public:
	virtual ~FMeshAttributeArrayBase() = default;
	virtual EMeshAttributeType GetType() const = 0;
	virtual TUniquePtr<FMeshAttributeArrayBase> Clone() const = 0;
	/** Grows or shrinks every channel to NumElements; new elements take the default value. */
	virtual void SetNumElements(int32 NumElements) = 0;
	virtual int32 GetNumChannels() const = 0;
	virtual void SetNumChannels(int32 NumChannels) = 0;
	/** Stores or restores the default, the channels and their values. */
	virtual void Serialize(FArchive& Ar) = 0;
};

template <typename T>
class TMeshAttributeArray final : public FMeshAttributeArrayBase
{
public:
	TMeshAttributeArray(int32 NumChannels, const T& InDefaultValue, int32 NumElements)
		: DefaultValue(InDefaultValue)
	{
		Channels.SetNum(FMath::Max(NumChannels, 0));
		SetNumElements(NumElements);
	}

	virtual EMeshAttributeType GetType() const override { return GetMeshAttributeType<T>(); }
	virtual TUniquePtr<FMeshAttributeArrayBase> Clone() const override { return MakeUnique<TMeshAttributeArray>(*this); }

	virtual void SetNumElements(int32 InNumElements) override
	{
		NumElements = InNumElements;
		for (TArray<T>& Channel : Channels)
		{
			const int32 OldNum = Channel.Num();
			Channel.SetNum(NumElements);
			for (int32 Index = OldNum; Index < NumElements; ++Index)
			{
				Channel[Index] = DefaultValue;
			}
		}
	}

	virtual int32 GetNumChannels() const override { return Channels.Num(); }

	virtual void SetNumChannels(int32 NumChannels) override
	{
		const int32 OldNum = Channels.Num();
		Channels.SetNum(FMath::Max(NumChannels, 0));
		for (int32 Channel = OldNum; Channel < Channels.Num(); ++Channel)
		{
			Channels[Channel].Init(DefaultValue, NumElements);
		}
	}

	virtual void Serialize(FArchive& Ar) override;

	T& Get(int32 Element, int32 Channel) { return Channels[Channel][Element]; }
	const T& Get(int32 Element, int32 Channel) const { return Channels[Channel][Element]; }
	const T& GetDefaultValue() const { return DefaultValue; }

private:
	TArray<TArray<T>> Channels;
	T DefaultValue;
	int32 NumElements = 0;
};

/** Writes or reads one value of an attribute; vectors go component by component. */
MESHDESCRIPTION_API void SerializeMeshAttributeValue(FArchive& Ar, float& Value);
MESHDESCRIPTION_API void SerializeMeshAttributeValue(FArchive& Ar, FVector2f& Value);
MESHDESCRIPTION_API void SerializeMeshAttributeValue(FArchive& Ar, FVector3f& Value);
MESHDESCRIPTION_API void SerializeMeshAttributeValue(FArchive& Ar, FName& Value);

template <typename T>
void TMeshAttributeArray<T>::Serialize(FArchive& Ar)
{
	SerializeMeshAttributeValue(Ar, DefaultValue);
	int32 NumChannels = Channels.Num();
	Ar << NumChannels << NumElements;
	if (Ar.IsLoading())
	{
		// Every stored value takes at least one byte, so a count the stream cannot hold is refused before sizing.
		if (NumChannels < 0 || NumElements < 0 || !Ar.CanHoldElements(int64(NumChannels) * int64(NumElements), 1))
		{
			Ar.SetError();
			Channels.Empty();
			NumElements = 0;
			return;
		}
		Channels.SetNum(NumChannels);
		for (TArray<T>& Channel : Channels)
		{
			Channel.SetNum(NumElements);
		}
	}
	for (TArray<T>& Channel : Channels)
	{
		for (int32 Index = 0; Index < Channel.Num() && !Ar.IsError(); ++Index)
		{
			SerializeMeshAttributeValue(Ar, Channel[Index]);
		}
	}
}

/**
 * A view of one attribute of the elements whose identifiers are ElementIDType. Invalid when the
 * attribute is not registered with that value type. Does not own the values; the description does.
 */
template <typename ElementIDType, typename T>
class TMeshAttributesRef
{
public:
	TMeshAttributesRef() = default;
	explicit TMeshAttributesRef(TMeshAttributeArray<T>* InArray)
		: Array(InArray)
	{
	}

	bool IsValid() const { return Array != nullptr; }
	int32 GetNumChannels() const { return Array->GetNumChannels(); }
	void SetNumChannels(int32 NumChannels) const { Array->SetNumChannels(NumChannels); }
	T Get(ElementIDType ID, int32 Channel = 0) const { return Array->Get(ID.GetValue(), Channel); }
	void Set(ElementIDType ID, const T& Value) const { Array->Get(ID.GetValue(), 0) = Value; }
	void Set(ElementIDType ID, int32 Channel, const T& Value) const { Array->Get(ID.GetValue(), Channel) = Value; }
	T& operator[](ElementIDType ID) const { return Array->Get(ID.GetValue(), 0); }

private:
	TMeshAttributeArray<T>* Array = nullptr;
};

template <typename T>
using TVertexAttributesRef = TMeshAttributesRef<FVertexID, T>;
template <typename T>
using TVertexInstanceAttributesRef = TMeshAttributesRef<FVertexInstanceID, T>;
template <typename T>
using TPolygonAttributesRef = TMeshAttributesRef<FPolygonID, T>;
template <typename T>
using TPolygonGroupAttributesRef = TMeshAttributesRef<FPolygonGroupID, T>;

/** The named attributes of one element kind, each sized to the element count. Deep-copies. */
template <typename ElementIDType>
class TAttributesSet
{
public:
	TAttributesSet() = default;
	TAttributesSet(const TAttributesSet& Other) { *this = Other; }
	TAttributesSet& operator=(const TAttributesSet& Other)
	{
		if (this != &Other)
		{
			Attributes.Empty();
			for (const TPair<FName, TUniquePtr<FMeshAttributeArrayBase>>& Pair : Other.Attributes)
			{
				Attributes.Add(Pair.Key, Pair.Value->Clone());
			}
			NumElements = Other.NumElements;
		}
		return *this;
	}

	/** Adds the attribute; one already registered is replaced unless bKeepExisting and its type matches. */
	template <typename T>
	void RegisterAttribute(FName Name, int32 NumChannels = 1, const T& DefaultValue = T(), bool bKeepExisting = false)
	{
		if (bKeepExisting && GetAttributesRef<T>(Name).IsValid())
		{
			return;
		}
		Attributes.Add(Name, MakeUnique<TMeshAttributeArray<T>>(NumChannels, DefaultValue, NumElements));
	}

	bool HasAttribute(FName Name) const { return Attributes.Contains(Name); }

	template <typename T>
	TMeshAttributesRef<ElementIDType, T> GetAttributesRef(FName Name) const
	{
		const TUniquePtr<FMeshAttributeArrayBase>* Found = Attributes.Find(Name);
		if (Found == nullptr || (*Found)->GetType() != GetMeshAttributeType<T>())
		{
			return TMeshAttributesRef<ElementIDType, T>();
		}
		return TMeshAttributesRef<ElementIDType, T>(static_cast<TMeshAttributeArray<T>*>(Found->Get()));
	}

	void SetNumElements(int32 InNumElements)
	{
		NumElements = InNumElements;
		for (TPair<FName, TUniquePtr<FMeshAttributeArrayBase>>& Pair : Attributes)
		{
			Pair.Value->SetNumElements(NumElements);
		}
	}

	/** Names, value types and values; a stored type this build does not know fails the archive. */
	void Serialize(FArchive& Ar);

	void Empty()
	{
		Attributes.Empty();
		NumElements = 0;
	}

private:
	TMap<FName, TUniquePtr<FMeshAttributeArrayBase>> Attributes;
	int32 NumElements = 0;
};

/** A new, empty attribute array of a stored type, or null for a tag this build does not know. */
MESHDESCRIPTION_API TUniquePtr<FMeshAttributeArrayBase> MakeMeshAttributeArray(EMeshAttributeType Type);

template <typename ElementIDType>
void TAttributesSet<ElementIDType>::Serialize(FArchive& Ar)
{
	int32 NumAttributes = Attributes.Num();
	Ar << NumElements << NumAttributes;
	if (Ar.IsSaving())
	{
		for (TPair<FName, TUniquePtr<FMeshAttributeArrayBase>>& Pair : Attributes)
		{
			uint8 Type = static_cast<uint8>(Pair.Value->GetType());
			Ar << Pair.Key << Type;
			Pair.Value->Serialize(Ar);
		}
		return;
	}
	Attributes.Empty();
	if (NumAttributes < 0 || NumElements < 0 || !Ar.CanHoldElements(NumAttributes, 2))
	{
		Ar.SetError();
		NumElements = 0;
		return;
	}
	for (int32 Index = 0; Index < NumAttributes && !Ar.IsError(); ++Index)
	{
		FName Name;
		uint8 Type = 0;
		Ar << Name << Type;
		TUniquePtr<FMeshAttributeArrayBase> Array = MakeMeshAttributeArray(static_cast<EMeshAttributeType>(Type));
		if (!Array)
		{
			Ar.SetError();
			break;
		}
		Array->Serialize(Ar);
		Attributes.Add(Name, MoveTemp(Array));
	}
}
