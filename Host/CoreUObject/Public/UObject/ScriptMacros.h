/*
 * These macros only work inside a DEFINE_FUNCTION body, because they use its Stack and Context
 * parameters. Each P_GET_* advances the frame by exactly one parameter, so they must appear in the
 * function's declared order, with P_FINISH after the last.
 */
#pragma once

// What a native thunk (DEFINE_FUNCTION) uses to read its parameters from the frame, in the order
// they are declared, and to reach the object it runs on. Each P_GET_* declares ParamName.
#include "UObject/Stack.h"

// Value forms declare a local at its default and copy the parameter into it, so changing the local
// never reaches the caller.
#define P_GET_PROPERTY(PropertyType, ParamName) \
	PropertyType::TCppType ParamName{}; \
	Stack.StepCompiledIn<PropertyType>(&ParamName)
// Ref forms bind straight to the parameter's storage in the frame's Locals, so writes go back to
// the caller's block; the temporary buffer is passed null.
#define P_GET_PROPERTY_REF(PropertyType, ParamName) \
	PropertyType::TCppType& ParamName = Stack.StepCompiledInRef<PropertyType, PropertyType::TCppType>(nullptr)

#define P_GET_UBOOL(ParamName) \
	bool ParamName = false; \
	Stack.StepCompiledIn<FBoolProperty>(&ParamName)
#define P_GET_UBOOL_REF(ParamName) \
	bool& ParamName = Stack.StepCompiledInRef<FBoolProperty, bool>(nullptr)

#define P_GET_STRUCT(StructType, ParamName) \
	StructType ParamName{}; \
	Stack.StepCompiledIn<FStructProperty>(&ParamName)
#define P_GET_STRUCT_REF(StructType, ParamName) \
	StructType& ParamName = Stack.StepCompiledInRef<FStructProperty, StructType>(nullptr)

#define P_GET_OBJECT(ObjectType, ParamName) \
	ObjectType* ParamName = nullptr; \
	Stack.StepCompiledIn<FObjectProperty>(&ParamName)
#define P_GET_OBJECT_REF(ObjectType, ParamName) \
	ObjectType*& ParamName = Stack.StepCompiledInRef<FObjectProperty, ObjectType*>(nullptr)

#define P_GET_WEAKOBJECT(PointerType, ParamName) \
	PointerType ParamName; \
	Stack.StepCompiledIn<FWeakObjectProperty>(&ParamName)
#define P_GET_SOFTOBJECT(PointerType, ParamName) \
	PointerType ParamName; \
	Stack.StepCompiledIn<FSoftObjectProperty>(&ParamName)

#define P_GET_TARRAY(ElementType, ParamName) \
	TArray<ElementType> ParamName; \
	Stack.StepCompiledIn<FArrayProperty>(&ParamName)
#define P_GET_TARRAY_REF(ElementType, ParamName) \
	TArray<ElementType>& ParamName = Stack.StepCompiledInRef<FArrayProperty, TArray<ElementType>>(nullptr)

#define P_FINISH Stack.Finish()
#define P_NATIVE_BEGIN {
#define P_NATIVE_END }

// P_THIS needs ThisClass from the surrounding class; the cast is a plain static_cast with no class
// check.
#define P_THIS_CAST(ClassType) (static_cast<ClassType*>(Context))
#define P_THIS P_THIS_CAST(ThisClass)
