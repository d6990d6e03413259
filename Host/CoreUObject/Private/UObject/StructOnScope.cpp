#include "UObject/StructOnScope.h"

#include "UObject/Class.h"

#include <new>

FStructOnScope::FStructOnScope(const UStruct* InStruct)
	: Struct(InStruct)
{
	check(Struct);
	// A function without parameters still gets a block, so that the memory is never null.
	const SIZE_T Size = static_cast<SIZE_T>(FMath::Max(Struct->GetStructureSize(), 1));
	Memory = static_cast<uint8*>(::operator new(Size, std::align_val_t(static_cast<SIZE_T>(Struct->GetMinAlignment()))));
	Struct->InitializeStruct(Memory);
}

FStructOnScope::~FStructOnScope()
{
	if (Memory)
	{
		Struct->DestroyStruct(Memory);
		::operator delete(Memory, std::align_val_t(static_cast<SIZE_T>(Struct->GetMinAlignment())));
	}
}
