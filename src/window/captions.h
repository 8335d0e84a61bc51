#ifndef CAPTIONS_H
#define CAPTIONS_H

#include <QCoreApplication>
#include <QString>

// Every text the window shows, in UTF-8, named by what it means. Each one
// in Chinese is marked for the translation (QT_TRANSLATE_NOOP, context
// "quorvel") and shown through text(), which gives it in the window's
// language; docs/translation.md says how to add one.
inline QString text(const char *utf8)
{
    return QCoreApplication::translate("quorvel", utf8);
}

namespace caption {

inline constexpr char WindowTitle[] = "300";
inline constexpr char ApplicationTitle[] = "Quorvel"; // message boxes

// Buttons, with the second caption each toggles to.
inline constexpr char StartSampling[] = QT_TRANSLATE_NOOP("quorvel", "采样开始");
inline constexpr char StopSampling[] = QT_TRANSLATE_NOOP("quorvel", "采样停止");
inline constexpr char Connect[] = QT_TRANSLATE_NOOP("quorvel", "串口连接");
inline constexpr char Disconnect[] = QT_TRANSLATE_NOOP("quorvel", "串口断开");
inline constexpr char Clear[] = QT_TRANSLATE_NOOP("quorvel", "信息清除");
inline constexpr char Exit[] = QT_TRANSLATE_NOOP("quorvel", "结束");

inline constexpr char ReadoutLabel[] = QT_TRANSLATE_NOOP("quorvel", "坐标"); // "coordinates", over the cursor readout
inline constexpr char InitialReadout[] = "0ms,0V";
inline constexpr char TimeBaseFrame[] = "S";
inline constexpr char VerticalFrame[] = "V";

// Command2's menu of ports.
inline constexpr char OtherPort[] = QT_TRANSLATE_NOOP("quorvel", "其他串口…");
inline constexpr char MorePorts[] = QT_TRANSLATE_NOOP("quorvel", "更多串口"); // a submenu for the ports past the first 16
inline constexpr char PortHeld[] = QT_TRANSLATE_NOOP("quorvel", "（被其他程序占用）");
inline constexpr char PortHeldByProcess[] = QT_TRANSLATE_NOOP("quorvel", "（被进程 %1 占用）");
inline constexpr char DevicePathPrompt[] = QT_TRANSLATE_NOOP("quorvel", "设备路径：");
inline constexpr char NextConnectTip[] = QT_TRANSLATE_NOOP("quorvel", "下次连接：%1");

// Picture1's menu.
inline constexpr char TriggerMenu[] = QT_TRANSLATE_NOOP("quorvel", "触发");
inline constexpr char FreeRun[] = QT_TRANSLATE_NOOP("quorvel", "自由");
inline constexpr char RisingEdge[] = QT_TRANSLATE_NOOP("quorvel", "上升沿");
inline constexpr char FallingEdge[] = QT_TRANSLATE_NOOP("quorvel", "下降沿");
inline constexpr char AutoTrigger[] = QT_TRANSLATE_NOOP("quorvel", "自动"); // an edge, or a sweep anyway after a wait
inline constexpr char TriggerLevel[] = QT_TRANSLATE_NOOP("quorvel", "触发电平…");
inline constexpr char TriggerLevelPrompt[] = QT_TRANSLATE_NOOP("quorvel", "触发电平（0～5 V）：");
inline constexpr char HysteresisPrompt[] = QT_TRANSLATE_NOOP("quorvel", "迟滞（V）：");
inline constexpr char ForceTrigger[] = QT_TRANSLATE_NOOP("quorvel", "强制触发"); // the next byte starts a sweep
inline constexpr char TriggerPositionMenu[] = QT_TRANSLATE_NOOP("quorvel", "触发位置"); // where the crossing is drawn
inline constexpr char TriggerAtLeft[] = QT_TRANSLATE_NOOP("quorvel", "左端");
inline constexpr char TriggerAtQuarter[] = "1/4";
inline constexpr char TriggerAtCentre[] = QT_TRANSLATE_NOOP("quorvel", "中间");
inline constexpr char Holdoff[] = QT_TRANSLATE_NOOP("quorvel", "触发释抑…");
inline constexpr char HoldoffPrompt[] = QT_TRANSLATE_NOOP("quorvel", "触发释抑（0～1000 ms）：");
inline constexpr char SingleSweep[] = QT_TRANSLATE_NOOP("quorvel", "单次");
inline constexpr char Measure[] = QT_TRANSLATE_NOOP("quorvel", "测量…");
inline constexpr char SampleIntervalEntry[] = QT_TRANSLATE_NOOP("quorvel", "采样间隔…");
inline constexpr char LineRateInterval[] = QT_TRANSLATE_NOOP("quorvel", "按线路速率");
inline constexpr char SampleIntervalPrompt[] = QT_TRANSLATE_NOOP("quorvel", "采样间隔（ms）：");
inline constexpr char SavePicture[] = QT_TRANSLATE_NOOP("quorvel", "保存图片…");
inline constexpr char CopyPicture[] = QT_TRANSLATE_NOOP("quorvel", "复制图片");
inline constexpr char ExportData[] = QT_TRANSLATE_NOOP("quorvel", "导出数据…");
inline constexpr char ExportWithDescription[] = QT_TRANSLATE_NOOP("quorvel", "导出附带说明");
// The scale written on the plot, and in saved and copied pictures.
inline constexpr char ScaleLabels[] = QT_TRANSLATE_NOOP("quorvel", "刻度标注");
inline constexpr char LabelsInPictures[] = QT_TRANSLATE_NOOP("quorvel", "图片带刻度");
// Time and volts per division, the time per sample, the trigger.
inline constexpr char ScaleLegend[] = QT_TRANSLATE_NOOP("quorvel", "%1/格  %2/格  采样间隔 %3  %4");
inline constexpr char LegendRising[] = QT_TRANSLATE_NOOP("quorvel", "上升沿 %1"); // the level in volts
inline constexpr char LegendFalling[] = QT_TRANSLATE_NOOP("quorvel", "下降沿 %1");
inline constexpr char LegendAuto[] = QT_TRANSLATE_NOOP("quorvel", "自动 %1"); // the edge and its level
inline constexpr char LegendAtCentre[] = QT_TRANSLATE_NOOP("quorvel", "居中"); // the crossing at the centre
inline constexpr char PictureFilter[] = QT_TRANSLATE_NOOP("quorvel", "PNG 图片 (*.png)");
inline constexpr char DataFilter[] = QT_TRANSLATE_NOOP("quorvel", "CSV 文件 (*.csv)");

// The measurement box.
inline constexpr char SampleInterval[] = QT_TRANSLATE_NOOP("quorvel", "采样间隔"); // followed by the time per sample
inline constexpr char Maximum[] = QT_TRANSLATE_NOOP("quorvel", "最大值");
inline constexpr char Minimum[] = QT_TRANSLATE_NOOP("quorvel", "最小值");
inline constexpr char PeakToPeak[] = QT_TRANSLATE_NOOP("quorvel", "峰峰值");
inline constexpr char Mean[] = QT_TRANSLATE_NOOP("quorvel", "平均值");
inline constexpr char Period[] = QT_TRANSLATE_NOOP("quorvel", "周期");
inline constexpr char Frequency[] = QT_TRANSLATE_NOOP("quorvel", "频率");
inline constexpr char DutyCycle[] = QT_TRANSLATE_NOOP("quorvel", "占空比");
inline constexpr char RiseTime[] = QT_TRANSLATE_NOOP("quorvel", "上升时间");
inline constexpr char FallTime[] = QT_TRANSLATE_NOOP("quorvel", "下降时间");
inline constexpr char Rms[] = QT_TRANSLATE_NOOP("quorvel", "有效值");
inline constexpr char CyclesMeasured[] = QT_TRANSLATE_NOOP("quorvel", "%1 个周期"); // the whole cycles the figures are taken over
// Which sweep the box measured, on the line before the time per sample.
inline constexpr char MeasuredLastComplete[] = QT_TRANSLATE_NOOP("quorvel", "测量：上一完整扫描");
inline constexpr char MeasuredOnScreenIncomplete[] = QT_TRANSLATE_NOOP("quorvel", "测量：屏幕上的扫描（不完整）");
inline constexpr char MeasuredOnScreen[] = QT_TRANSLATE_NOOP("quorvel", "测量：屏幕上的扫描");
inline constexpr char MeasuredScreen[] = QT_TRANSLATE_NOOP("quorvel", "测量：第 %1 屏"); // the screen's number from 1
inline constexpr char NotMeasured[] = QT_TRANSLATE_NOOP("quorvel", "—（%1）"); // with the reason
inline constexpr char NoWholeCycle[] = QT_TRANSLATE_NOOP("quorvel", "不足一个周期");
inline constexpr char NoRisingEdge[] = QT_TRANSLATE_NOOP("quorvel", "无上升沿");
inline constexpr char NoFallingEdge[] = QT_TRANSLATE_NOOP("quorvel", "无下降沿");
inline constexpr char NoSamples[] = QT_TRANSLATE_NOOP("quorvel", "无采样"); // the sweep on screen has stored nothing yet

// What a screen reader names the controls.
inline constexpr char LastSampleName[] = QT_TRANSLATE_NOOP("quorvel", "最新采样值");
inline constexpr char ReadoutName[] = QT_TRANSLATE_NOOP("quorvel", "光标读数");
inline constexpr char PlotName[] = QT_TRANSLATE_NOOP("quorvel", "波形");
inline constexpr char PlotDescription[] = QT_TRANSLATE_NOOP("quorvel", "时基 %1ms（%2 单位），纵向 %3 单位，采样间隔 %4ms");
inline constexpr char CursorName[] = QT_TRANSLATE_NOOP("quorvel", "光标位置");

// Following the hardware: Command2's menu.
inline constexpr char AutoReconnect[] = QT_TRANSLATE_NOOP("quorvel", "自动重连");

// The plot's cursors: the second cursor's entries in Picture1's menu, and
// where the cursors stand in the plot's description.
inline constexpr char PlaceSecondCursor[] = QT_TRANSLATE_NOOP("quorvel", "第二光标");
inline constexpr char ClearSecondCursor[] = QT_TRANSLATE_NOOP("quorvel", "清除第二光标");
inline constexpr char DescriptionSeparator[] = QT_TRANSLATE_NOOP("quorvel", "；");
inline constexpr char CursorDescription[] = QT_TRANSLATE_NOOP("quorvel", "光标 %1ms");
inline constexpr char SecondCursorDescription[] = QT_TRANSLATE_NOOP("quorvel", "，第二光标 %1ms，%2"); // after the first, with the differences

// Browsing the history and recordings: Picture1's menu, the window title.
inline constexpr char PreviousScreen[] = QT_TRANSLATE_NOOP("quorvel", "上一屏");
inline constexpr char NextScreen[] = QT_TRANSLATE_NOOP("quorvel", "下一屏");
inline constexpr char NewestScreen[] = QT_TRANSLATE_NOOP("quorvel", "最新");
inline constexpr char OpenRecording[] = QT_TRANSLATE_NOOP("quorvel", "打开记录…");
inline constexpr char AllFilesFilter[] = QT_TRANSLATE_NOOP("quorvel", "所有文件 (*)");
inline constexpr char RecordingFilter[] = QT_TRANSLATE_NOOP("quorvel", "记录文件 (*.raw *.bin)");
inline constexpr char TitleWithRecording[] = QT_TRANSLATE_NOOP("quorvel", "%1 — %2"); // the title, then the recording's file name

// Finding a place in the bytes looked back over: Picture1's menu, the
// prompt for a time and the search's dialog.
inline constexpr char GoToTime[] = QT_TRANSLATE_NOOP("quorvel", "转到时间…");
inline constexpr char ClockTimePrompt[] = QT_TRANSLATE_NOOP("quorvel", "时间（HH:mm:ss[.zzz]）：");
inline constexpr char SecondsPrompt[] = QT_TRANSLATE_NOOP("quorvel", "从开始的秒数：");
inline constexpr char FindEntry[] = QT_TRANSLATE_NOOP("quorvel", "查找…");
inline constexpr char FindNext[] = QT_TRANSLATE_NOOP("quorvel", "查找下一个");
inline constexpr char FindPrevious[] = QT_TRANSLATE_NOOP("quorvel", "查找上一个");
inline constexpr char FindTitle[] = QT_TRANSLATE_NOOP("quorvel", "查找");
inline constexpr char FindCondition[] = QT_TRANSLATE_NOOP("quorvel", "条件：");
inline constexpr char FindLevel[] = QT_TRANSLATE_NOOP("quorvel", "电平：");
inline constexpr char FindPulseSide[] = QT_TRANSLATE_NOOP("quorvel", "脉冲方向：");
inline constexpr char FindShorterThan[] = QT_TRANSLATE_NOOP("quorvel", "短于（样本数）：");
inline constexpr char FindAbove[] = QT_TRANSLATE_NOOP("quorvel", "高于");
inline constexpr char FindBelow[] = QT_TRANSLATE_NOOP("quorvel", "低于");
inline constexpr char FindNarrowPulse[] = QT_TRANSLATE_NOOP("quorvel", "窄脉冲");

// The spectrum window, opened from Picture1's menu.
inline constexpr char SpectrumEntry[] = QT_TRANSLATE_NOOP("quorvel", "频谱…");
inline constexpr char SpectrumTitle[] = QT_TRANSLATE_NOOP("quorvel", "频谱");
inline constexpr char SpectrumFrequency[] = QT_TRANSLATE_NOOP("quorvel", "频率"); // the axis
inline constexpr char SpectrumLevel[] = QT_TRANSLATE_NOOP("quorvel", "幅度");
inline constexpr char SpectrumPeak[] = QT_TRANSLATE_NOOP("quorvel", "峰值 %1，%2"); // frequency, level
inline constexpr char NoClearPeak[] = QT_TRANSLATE_NOOP("quorvel", "无明显峰值");
inline constexpr char TooFewSamples[] = QT_TRANSLATE_NOOP("quorvel", "样本不足");
inline constexpr char SpectrumCursor[] = QT_TRANSLATE_NOOP("quorvel", "光标 %1，%2"); // under the mouse: frequency, level
inline constexpr char SpectrumName[] = QT_TRANSLATE_NOOP("quorvel", "频谱图");
inline constexpr char SpectrumPeakName[] = QT_TRANSLATE_NOOP("quorvel", "峰值读数");
inline constexpr char SpectrumCursorName[] = QT_TRANSLATE_NOOP("quorvel", "频谱光标读数");
inline constexpr char OverviewEntry[] = QT_TRANSLATE_NOOP("quorvel", "概览…");
inline constexpr char OverviewTitle[] = QT_TRANSLATE_NOOP("quorvel", "概览");
inline constexpr char OverviewShowAll[] = QT_TRANSLATE_NOOP("quorvel", "全部显示"); // the whole history or recording
inline constexpr char OverviewName[] = QT_TRANSLATE_NOOP("quorvel", "概览图");
inline constexpr char OverviewEmpty[] = QT_TRANSLATE_NOOP("quorvel", "无数据"); // nothing received or opened yet

// The measurement panel, opened from Picture1's menu.
inline constexpr char PanelEntry[] = QT_TRANSLATE_NOOP("quorvel", "测量面板…");
inline constexpr char PanelTitle[] = QT_TRANSLATE_NOOP("quorvel", "测量");
// The table's heads: the figure, then its value now and its statistics.
inline constexpr char PanelFigure[] = QT_TRANSLATE_NOOP("quorvel", "测量项");
inline constexpr char PanelCurrent[] = QT_TRANSLATE_NOOP("quorvel", "当前值");
inline constexpr char PanelMean[] = QT_TRANSLATE_NOOP("quorvel", "平均");
inline constexpr char PanelMinimum[] = QT_TRANSLATE_NOOP("quorvel", "最小");
inline constexpr char PanelMaximum[] = QT_TRANSLATE_NOOP("quorvel", "最大");
inline constexpr char PanelDeviation[] = QT_TRANSLATE_NOOP("quorvel", "标准差");
inline constexpr char PanelCount[] = QT_TRANSLATE_NOOP("quorvel", "次数");
inline constexpr char NoStatistic[] = "—"; // no value counted yet, or one only for the deviation
inline constexpr char ResetStatistics[] = QT_TRANSLATE_NOOP("quorvel", "重置统计");
// What the statistics count, under the table.
inline constexpr char StatisticsSweeps[] = QT_TRANSLATE_NOOP("quorvel", "统计：%1 次扫描"); // since the last restart
inline constexpr char StatisticsReset[] = QT_TRANSLATE_NOOP("quorvel", "统计已重置");
inline constexpr char RestartedTimeBase[] = QT_TRANSLATE_NOOP("quorvel", "时基已改变，统计重新开始");
inline constexpr char RestartedSampleInterval[] = QT_TRANSLATE_NOOP("quorvel", "采样间隔已改变，统计重新开始");
inline constexpr char RestartedTrigger[] = QT_TRANSLATE_NOOP("quorvel", "触发已改变，统计重新开始");
// The trend under the table.
inline constexpr char TrendFigure[] = QT_TRANSLATE_NOOP("quorvel", "趋势");     // the choice box's label
inline constexpr char TrendTime[] = QT_TRANSLATE_NOOP("quorvel", "时间 (min)"); // before the newest sweep
inline constexpr char TrendEmpty[] = QT_TRANSLATE_NOOP("quorvel", "无数据");
inline constexpr char TrendCursor[] = QT_TRANSLATE_NOOP("quorvel", "%1，%2"); // under the mouse: the clock time, the value
inline constexpr char TrendName[] = QT_TRANSLATE_NOOP("quorvel", "趋势图");
inline constexpr char TrendCursorName[] = QT_TRANSLATE_NOOP("quorvel", "趋势光标读数");
inline constexpr char StatisticsName[] = QT_TRANSLATE_NOOP("quorvel", "统计说明");
// Logging the figures to a file, from the panel's and Picture1's menus.
inline constexpr char LogEntry[] = QT_TRANSLATE_NOOP("quorvel", "测量日志…");
inline constexpr char StopLogEntry[] = QT_TRANSLATE_NOOP("quorvel", "停止测量日志");
inline constexpr char LogFilter[] = QT_TRANSLATE_NOOP("quorvel", "CSV 文件 (*.csv);;所有文件 (*)");
inline constexpr char LoggingTo[] = QT_TRANSLATE_NOOP("quorvel", "日志：%1，已写 %2 行"); // the file, the rows written

} // namespace caption

// The status line.
namespace status {

inline constexpr char Disconnected[] = QT_TRANSLATE_NOOP("quorvel", "串口已断开！");
inline constexpr char Connected[] = QT_TRANSLATE_NOOP("quorvel", "串口接通成功！");
inline constexpr char Started[] = QT_TRANSLATE_NOOP("quorvel", "信息发送成功！");
inline constexpr char Stopped[] = QT_TRANSLATE_NOOP("quorvel", "系统已停止");
inline constexpr char PortNotOpen[] = QT_TRANSLATE_NOOP("quorvel", "串口未打开！");
inline constexpr char OpenFailed[] = QT_TRANSLATE_NOOP("quorvel", "串口打开失败！");
inline constexpr char ConnectionLost[] = QT_TRANSLATE_NOOP("quorvel", "串口连接中断！");
inline constexpr char NoDataPrefix[] = QT_TRANSLATE_NOOP("quorvel", "未收到数据："); // followed by the device
inline constexpr char DeviceNotReading[] = QT_TRANSLATE_NOOP("quorvel", "设备未接收数据");
inline constexpr char WaitingForTrigger[] = QT_TRANSLATE_NOOP("quorvel", "等待触发…");
inline constexpr char AutoUntriggered[] = QT_TRANSLATE_NOOP("quorvel", "自动：未触发"); // auto started a sweep with no crossing
inline constexpr char SettingsNotSaved[] = QT_TRANSLATE_NOOP("quorvel", "设置无法保存："); // followed by the settings file

// Following the hardware; each prefix is followed by the device as the port menu names it.
inline constexpr char WaitingForDevice[] = QT_TRANSLATE_NOOP("quorvel", "串口连接中断，等待设备重新连接…");
inline constexpr char StoppedWaiting[] = QT_TRANSLATE_NOOP("quorvel", "已停止等待设备");
inline constexpr char Reconnected[] = QT_TRANSLATE_NOOP("quorvel", "已重新连接：");
inline constexpr char DifferentDevice[] = QT_TRANSLATE_NOOP("quorvel", "设备不同，未连接：");
inline constexpr char DeviceFound[] = QT_TRANSLATE_NOOP("quorvel", "发现设备：");

// Where the screen shown lies: its number, how many, and when its first
// byte came (a clock time, or the time from a recording's start).
inline constexpr char ScreenAt[] = QT_TRANSLATE_NOOP("quorvel", "第 %1 屏，共 %2 屏，%3");
// While a recording's screens are still being counted.
inline constexpr char ScreenAtSoFar[] = QT_TRANSLATE_NOOP("quorvel", "第 %1 屏，共 ≥%2 屏，%3");
inline constexpr char SecondsFromStart[] = "%1 s";

// Finding: a time not held (the first and the last held), a match shown
// (which of how many, its screen and its time), a search.
inline constexpr char TimeOutOfRange[] = QT_TRANSLATE_NOOP("quorvel", "时间超出范围：%1–%2");
inline constexpr char NotATime[] = QT_TRANSLATE_NOOP("quorvel", "无效的时间：%1");
inline constexpr char MatchAt[] = QT_TRANSLATE_NOOP("quorvel", "匹配 %1/%2，第 %3 屏，%4");
inline constexpr char NotFound[] = QT_TRANSLATE_NOOP("quorvel", "未找到");
inline constexpr char Searching[] = QT_TRANSLATE_NOOP("quorvel", "正在查找… %1%（Esc 取消）"); // how much of the bytes is done
inline constexpr char SearchCancelled[] = QT_TRANSLATE_NOOP("quorvel", "查找已取消");
// Logging the measurements; each followed by the file.
inline constexpr char LogStarted[] = QT_TRANSLATE_NOOP("quorvel", "测量日志开始：");
inline constexpr char LogStopped[] = QT_TRANSLATE_NOOP("quorvel", "测量日志已停止：");

} // namespace status

// Message boxes.
namespace message {

inline constexpr char ConnectFirst[] = QT_TRANSLATE_NOOP("quorvel", "操作错！请连接串口！");
inline constexpr char DisconnectFirst[] = QT_TRANSLATE_NOOP("quorvel", "操作错！请断开串口连接！");
// After a failed open: the ports found, and how to choose one.
inline constexpr char PortsFound[] = QT_TRANSLATE_NOOP("quorvel", "找到的串口：%1");
inline constexpr char NoPortsFound[] = QT_TRANSLATE_NOOP("quorvel", "未找到串口。");
inline constexpr char HowToChoosePort[] =
        QT_TRANSLATE_NOOP("quorvel", "可在“串口连接”按钮的右键菜单中选择串口，或用 --port 选项或 QUORVEL_PORT 环境变量指定。");
inline constexpr char SaveFailed[] = QT_TRANSLATE_NOOP("quorvel", "保存失败！\n%1: %2");
// The reason, when the name is taken by a device, a FIFO or a folder.
inline constexpr char NotRegularFile[] = QT_TRANSLATE_NOOP("quorvel", "不是普通文件");
inline constexpr char RecordingFailed[] = QT_TRANSLATE_NOOP("quorvel", "录制失败！\n%1: %2");

// A recording that cannot be opened, with the reason.
inline constexpr char OpenRecordingFailed[] = QT_TRANSLATE_NOOP("quorvel", "无法打开记录！\n%1: %2");
inline constexpr char RecordingEmpty[] = QT_TRANSLATE_NOOP("quorvel", "文件为空");
inline constexpr char RecordingNotFound[] = QT_TRANSLATE_NOOP("quorvel", "文件不存在");
inline constexpr char RecordingNoPermission[] = QT_TRANSLATE_NOOP("quorvel", "没有读取权限");
inline constexpr char RecordingUnreadable[] = QT_TRANSLATE_NOOP("quorvel", "无法读取（%1）"); // with the system's words

// The measurement log: refused at its start, or stopped by a failed write; the file and the reason.
inline constexpr char LogForeignFile[] = QT_TRANSLATE_NOOP("quorvel", "不是测量日志：第一行不是日志的表头");
inline constexpr char LogFileRemoved[] = QT_TRANSLATE_NOOP("quorvel", "文件已被删除");
inline constexpr char LogRefused[] = QT_TRANSLATE_NOOP("quorvel", "无法开始测量日志！\n%1: %2");
inline constexpr char LogFailed[] = QT_TRANSLATE_NOOP("quorvel", "测量日志已停止！\n%1: %2\n已写入的行保留在文件中。");

} // namespace message

// Why opening, locking, reading, writing, recording or saving failed.
namespace reason {

// The system's errors (errno) the program can meet, by name.
inline constexpr char NoSuchFile[] = QT_TRANSLATE_NOOP("quorvel", "没有该文件或目录");
inline constexpr char PermissionDenied[] = QT_TRANSLATE_NOOP("quorvel", "权限不足");
inline constexpr char NotPermitted[] = QT_TRANSLATE_NOOP("quorvel", "不允许的操作");
inline constexpr char Busy[] = QT_TRANSLATE_NOOP("quorvel", "设备忙");
inline constexpr char NoSuchDevice[] = QT_TRANSLATE_NOOP("quorvel", "没有该设备");
inline constexpr char NoSuchDeviceOrAddress[] = QT_TRANSLATE_NOOP("quorvel", "没有该设备或地址");
inline constexpr char NotATerminal[] = QT_TRANSLATE_NOOP("quorvel", "不是终端设备");
inline constexpr char ReadOnly[] = QT_TRANSLATE_NOOP("quorvel", "只读文件系统");
inline constexpr char NoSpace[] = QT_TRANSLATE_NOOP("quorvel", "设备上没有空间");
inline constexpr char QuotaExceeded[] = QT_TRANSLATE_NOOP("quorvel", "超出磁盘配额");
inline constexpr char InputOutput[] = QT_TRANSLATE_NOOP("quorvel", "输入/输出错误");
inline constexpr char NotAFolder[] = QT_TRANSLATE_NOOP("quorvel", "路径中有一项不是目录");
inline constexpr char IsAFolder[] = QT_TRANSLATE_NOOP("quorvel", "是一个目录");
inline constexpr char TooManyLinks[] = QT_TRANSLATE_NOOP("quorvel", "符号链接层数过多");
inline constexpr char NameTooLong[] = QT_TRANSLATE_NOOP("quorvel", "文件名过长");
inline constexpr char TooManyOpenFiles[] = QT_TRANSLATE_NOOP("quorvel", "打开的文件过多");
inline constexpr char TooManyOpenFilesInSystem[] = QT_TRANSLATE_NOOP("quorvel", "系统中打开的文件过多");
inline constexpr char OutOfMemory[] = QT_TRANSLATE_NOOP("quorvel", "内存不足");
inline constexpr char InvalidArgument[] = QT_TRANSLATE_NOOP("quorvel", "参数无效");
inline constexpr char TryAgain[] = QT_TRANSLATE_NOOP("quorvel", "资源暂时不可用");
inline constexpr char FileTooLarge[] = QT_TRANSLATE_NOOP("quorvel", "文件过大");
inline constexpr char FileExists[] = QT_TRANSLATE_NOOP("quorvel", "文件已存在");
inline constexpr char BrokenPipe[] = QT_TRANSLATE_NOOP("quorvel", "管道已断开");
inline constexpr char Interrupted[] = QT_TRANSLATE_NOOP("quorvel", "被信号中断");
// Any other: its number and the C library's text.
inline constexpr char OtherSystemError[] = QT_TRANSLATE_NOOP("quorvel", "系统错误 %1：%2");

// The program's own reasons.
inline constexpr char NotSerialDevice[] = QT_TRANSLATE_NOOP("quorvel", "不是串口设备");
inline constexpr char PtyMaster[] = QT_TRANSLATE_NOOP("quorvel", "伪终端的主端，不是串口");
inline constexpr char OwnTerminal[] = QT_TRANSLATE_NOOP("quorvel", "本程序自己的终端");
inline constexpr char PathReplaced[] = QT_TRANSLATE_NOOP("quorvel", "打开时该路径已换成另一个设备");
inline constexpr char DeviceGone[] = QT_TRANSLATE_NOOP("quorvel", "设备已从系统中消失");
inline constexpr char InvalidSettings[] = QT_TRANSLATE_NOOP("quorvel", "线路设置无效");
inline constexpr char InUse[] = QT_TRANSLATE_NOOP("quorvel", "被其他程序占用");
inline constexpr char InUseByProcess[] = QT_TRANSLATE_NOOP("quorvel", "被其他程序（进程 %1）占用");
// The lock file, then the user.
inline constexpr char StaleLockKept[] = QT_TRANSLATE_NOOP("quorvel", "%1: 由用户 %2 的已结束进程留下，无法删除");
inline constexpr char LockPathIsFolder[] = QT_TRANSLATE_NOOP("quorvel", "%1: 锁文件的位置上是一个同名目录，无法加锁");
inline constexpr char LockPathTaken[] = QT_TRANSLATE_NOOP("quorvel", "%1: 锁文件的位置上是别的文件，无法加锁");
// A reason, and the system's error under it.
inline constexpr char WithCause[] = QT_TRANSLATE_NOOP("quorvel", "%1（%2）");

} // namespace reason

#endif // CAPTIONS_H
