/*
 * The base factory creates nothing and names new assets "New" plus the supported class's name, if
 * there is one.
 */
#include "Factories/Factory.h"

#include "UObject/Class.h"

UObject* UFactory::FactoryCreateNew(UClass*, UObject*, FName, EObjectFlags, UObject*, FFeedbackContext*)
{
	return nullptr;
}

FString UFactory::GetDefaultNewAssetName() const
{
	return SupportedClass ? FString(TEXT("New")) + SupportedClass->GetName() : FString(TEXT("New"));
}
