#pragma once

#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"

/** The object as a T if it is one, else null. */
template <typename To, typename From>
To* Cast(From* Source)
{
	if constexpr (std::is_base_of_v<UObject, To>)
	{
		return Source && Source->IsA(To::StaticClass()) ? static_cast<To*>(Source) : nullptr;
	}
	else
	{
		// An interface's I-class: found through the object's class, which lists the interfaces it implements.
		static_assert(std::is_base_of_v<UObject, From>, "Cast to an interface starts from an object");
		return Source ? static_cast<To*>(Source->GetInterfaceAddress(To::UClassType::StaticClass())) : nullptr;
	}
}

template <typename To, typename From>
const To* Cast(const From* Source)
{
	return Cast<To>(const_cast<From*>(Source));
}

template <typename To, typename From>
To* Cast(const TObjectPtr<From>& Source)
{
	return Cast<To>(Source.Get());
}

template <typename To, typename From>
To* CastChecked(From* Source)
{
	To* Result = Cast<To>(Source);
	checkf(Result || !Source, TEXT("Cast of %s to %s failed"), *static_cast<const UObject*>(Source)->GetFullName(), *To::StaticClass()->GetName());
	return Result;
}

template <typename To, typename From>
To* ExactCast(From* Source)
{
	return Source && Source->GetClass() == To::StaticClass() ? static_cast<To*>(Source) : nullptr;
}
