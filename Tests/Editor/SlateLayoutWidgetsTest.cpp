/*
 * Checks layout widgets and windows under a Slate application that is created anew for each test.
 * A uniform grid, a border with an app style brush, a vertical box slot and an SBox are expected
 * to keep the settings they were built with. A modal window opened over the main frame is expected
 * to report that frame as its parent. TearDown clears queued modal handlers before shutting the
 * application down, so none carry into the next test.
 */
#include "Framework/Application/SlateApplication.h"
#include "Interfaces/IMainFrameModule.h"
#include "Styling/AppStyle.h"
#include "Styling/ISlateStyle.h"
#include "Tests/SlateApplicationTestControl.h"
#include "Tests/SlateTestDriver.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SSeparator.h"
#include "Widgets/Layout/SUniformGridPanel.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

namespace
{
	class FSlateLayoutWidgetsTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override { FSlateApplication::Create(); }
		virtual void TearDown() override
		{
			FSlateApplicationTestControl::ClearModalHandlers();
			FSlateApplication::Shutdown();
		}
	};
} // namespace

TEST_F(FSlateLayoutWidgetsTest, GridListsItsCellsRowByRowAndKeepsItsSettings)
{
	// Slots are added out of order as (column, row); the description lists them row by row: (0,0)
	// a, (1,0) b, (0,1) c, (1,1) d.
	const TSharedRef<SUniformGridPanel> Grid = SNew(SUniformGridPanel).SlotPadding(4.0f)
		+ SUniformGridPanel::Slot(1, 1)[SNew(STextBlock).Text(INVTEXT("d"))]
		+ SUniformGridPanel::Slot(1, 0)[SNew(STextBlock).Text(INVTEXT("b"))]
		+ SUniformGridPanel::Slot(0, 1)[SNew(STextBlock).Text(INVTEXT("c"))]
		+ SUniformGridPanel::Slot(0, 0)[SNew(STextBlock).Text(INVTEXT("a"))];
	EXPECT_EQ(FSlateTestDriver::DescribeWidgetTree(Grid),
		FString(TEXT("SUniformGridPanel\n  STextBlock \"a\"\n  STextBlock \"b\"\n  STextBlock \"c\"\n  STextBlock \"d\"\n")));
	EXPECT_EQ(Grid->GetSlotPadding(), FMargin(4.0f));

	const FSlateBrush* GroupBorder = FAppStyle::GetBrush(TEXT("ToolPanel.GroupBorder"));
	ASSERT_NE(GroupBorder, nullptr);
	// An unknown key yields a brush other than the group border, so the lookup did find the named
	// brush.
	EXPECT_NE(GroupBorder, FAppStyle::GetBrush(TEXT("No.Such.Brush")));
	const TSharedRef<SBorder> Border = SNew(SBorder).BorderImage(GroupBorder).Padding(16.0f)[SNew(SSeparator).Thickness(1.0f)];
	EXPECT_EQ(Border->GetBorderImage(), GroupBorder);
	// A single float padding applies to all four sides.
	EXPECT_EQ(Border->GetPadding(), FMargin(16.0f, 16.0f, 16.0f, 16.0f));
	EXPECT_EQ(StaticCastSharedRef<SSeparator>(Border->GetChildWidgets()[0])->GetThickness(), 1.0f);

	const TSharedRef<SVerticalBox> Box = SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 12)[SNew(STextBlock).AutoWrapText(true)];
	EXPECT_EQ(Box->GetSlots()[0].SlotPadding, FMargin(0, 0, 0, 12));
	EXPECT_TRUE(StaticCastSharedRef<STextBlock>(Box->GetSlots()[0].Widget)->GetAutoWrapText());
	EXPECT_EQ(StaticCastSharedRef<SBox>(SNew(SBox).MaxDesiredWidth(480.0f))->GetMaxDesiredWidth(), 480.0f);
}

TEST_F(FSlateLayoutWidgetsTest, ModalWindowBelongsToTheWindowOfItsParentWidget)
{
	IMainFrameModule& MainFrame = IMainFrameModule::Get();
	// No main frame exists until CreateDefaultMainFrame, so the parent window starts out invalid.
	EXPECT_FALSE(MainFrame.GetParentWindow().IsValid());
	MainFrame.CreateDefaultMainFrame(false, false);
	const TSharedPtr<SWindow> Main = MainFrame.GetParentWindow();
	ASSERT_TRUE(Main.IsValid());
	// A second call reuses the existing frame, leaving exactly one application window.
	MainFrame.CreateDefaultMainFrame(false, false);
	EXPECT_EQ(MainFrame.GetParentWindow(), Main);
	EXPECT_EQ(FSlateApplication::Get().GetAllWindows().Num(), 1);

	const TSharedRef<STextBlock> Inner = SNew(STextBlock).Text(INVTEXT("inside"));
	const TSharedRef<SWindow> Dialog = SNew(SWindow).Title(INVTEXT("Ask"))[SNew(SBox)[Inner]];
	TSharedPtr<SWindow> Found;
	TSharedPtr<SWindow> Parent;
	// The queued handler runs while the dialog is open and receives it, so checks that need the
	// open dialog happen inside the handler.
	FSlateApplicationTestControl::QueueModalHandler([&](const TSharedRef<SWindow>& Window) {
		Found = FSlateApplication::Get().FindWidgetWindow(Inner);
		Parent = Window->GetParentWindow();
	});
	FSlateApplication::Get().AddModalWindow(Dialog, Main);
	EXPECT_EQ(Found, TSharedPtr<SWindow>(Dialog));
	EXPECT_EQ(Parent, Main);
	// Once AddModalWindow returns the dialog has closed, and Inner belongs to no window.
	EXPECT_FALSE(FSlateApplication::Get().FindWidgetWindow(Inner).IsValid()) << "a closed window holds nothing";

	// Destroying the main window also clears the main frame's parent window.
	Main->RequestDestroyWindow();
	EXPECT_FALSE(MainFrame.GetParentWindow().IsValid());
}
