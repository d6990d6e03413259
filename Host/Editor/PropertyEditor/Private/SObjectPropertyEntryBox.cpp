/*
 * Holds the object picker's logic without building child widgets: Construct stores the arguments,
 * GetOfferedAssets applies the class test and the filter, and ChooseAsset uses the same test
 * before passing a choice to OnObjectChanged.
 */
#include "PropertyCustomizationHelpers.h"

#include "UObject/Class.h"

void SObjectPropertyEntryBox::Construct(const FArguments& InArgs)
{
	PropertyHandle = InArgs._PropertyHandle;
	AllowedClass = InArgs._AllowedClass;
	ThumbnailPool = InArgs._ThumbnailPool;
	OnShouldFilterAsset = InArgs._OnShouldFilterAsset;
	ObjectPath = InArgs._ObjectPath;
	OnObjectChanged = InArgs._OnObjectChanged;
	NewAssetFactories = InArgs._NewAssetFactories;
}

TArray<FAssetData> SObjectPropertyEntryBox::GetOfferedAssets(const TArray<FAssetData>& Candidates) const
{
	TArray<FAssetData> Offered;
	for (const FAssetData& Candidate : Candidates)
	{
		// A null allowed class lets any asset through; the filter runs only on assets that pass
		// the class test.
		if (AllowedClass && !Candidate.IsInstanceOf(AllowedClass))
		{
			continue;
		}
		if (OnShouldFilterAsset.IsBound() && OnShouldFilterAsset.Execute(Candidate))
		{
			continue;
		}
		Offered.Add(Candidate);
	}
	return Offered;
}

FString SObjectPropertyEntryBox::GetReadableText() const
{
	// The readable text is the bound property's name, not its value.
	return PropertyHandle && PropertyHandle->IsValidHandle() ? PropertyHandle->GetPropertyName().ToString() : FString();
}

bool SObjectPropertyEntryBox::ChooseAsset(const FAssetData& Asset)
{
	if (!IsEnabled())
	{
		return false;
	}
	// Empty asset data means choosing none and skips the list test. Returns true even when no
	// delegate is bound.
	if (Asset.IsValid() && GetOfferedAssets({Asset}).IsEmpty())
	{
		return false;
	}
	OnObjectChanged.ExecuteIfBound(Asset);
	return true;
}

FString SObjectPropertyEntryBox::GetReadableValue() const
{
	// The path comes back wrapped in double quotes when the attribute is bound or holds a
	// non-empty value; otherwise it is empty.
	return ObjectPath.IsBound() || !ObjectPath.Get(FString()).IsEmpty() ? FString::Printf(TEXT("\"%s\""), *ObjectPath.Get(FString())) : FString();
}
