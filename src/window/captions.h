#ifndef CAPTIONS_H
#define CAPTIONS_H

// Every text the window shows, in UTF-8, named by what it means.
namespace caption {

inline constexpr char WindowTitle[] = "300";
inline constexpr char ApplicationTitle[] = "Quorvel"; // message boxes

// Buttons, with the second caption each toggles to.
inline constexpr char StartSampling[] = "采样开始";
inline constexpr char StopSampling[] = "采样停止";
inline constexpr char Connect[] = "串口连接";
inline constexpr char Disconnect[] = "串口断开";
inline constexpr char Clear[] = "信息清除";
inline constexpr char Exit[] = "结束";

inline constexpr char ReadoutLabel[] = "坐标"; // "coordinates", over the cursor readout
inline constexpr char InitialReadout[] = "0ms,0V";
inline constexpr char TimeBaseFrame[] = "S";
inline constexpr char VerticalFrame[] = "V";

// Command2's menu of ports.
inline constexpr char OtherPort[] = "其他串口…";
inline constexpr char MorePorts[] = "更多串口"; // a submenu for the ports past the first 16
inline constexpr char PortHeld[] = "（被其他程序占用）";
inline constexpr char PortHeldByProcess[] = "（被进程 %1 占用）";
inline constexpr char DevicePathPrompt[] = "设备路径：";
inline constexpr char NextConnectTip[] = "下次连接：%1";

// Picture1's menu.
inline constexpr char TriggerMenu[] = "触发";
inline constexpr char FreeRun[] = "自由";
inline constexpr char RisingEdge[] = "上升沿";
inline constexpr char FallingEdge[] = "下降沿";
inline constexpr char AutoTrigger[] = "自动"; // an edge, or a sweep anyway after a wait
inline constexpr char TriggerLevel[] = "触发电平…";
inline constexpr char TriggerLevelPrompt[] = "触发电平（0～5 V）：";
inline constexpr char HysteresisPrompt[] = "迟滞（V）：";
inline constexpr char SingleSweep[] = "单次";
inline constexpr char Measure[] = "测量…";
inline constexpr char SampleIntervalEntry[] = "采样间隔…";
inline constexpr char LineRateInterval[] = "按线路速率";
inline constexpr char SampleIntervalPrompt[] = "采样间隔（ms）：";
inline constexpr char SavePicture[] = "保存图片…";
inline constexpr char CopyPicture[] = "复制图片";
inline constexpr char ExportData[] = "导出数据…";
inline constexpr char PictureFilter[] = "PNG 图片 (*.png)";
inline constexpr char DataFilter[] = "CSV 文件 (*.csv)";

// The measurement box.
inline constexpr char SampleInterval[] = "采样间隔"; // followed by the time per sample
inline constexpr char Maximum[] = "最大值";
inline constexpr char Minimum[] = "最小值";
inline constexpr char PeakToPeak[] = "峰峰值";
inline constexpr char Mean[] = "平均值";
inline constexpr char Period[] = "周期";
inline constexpr char Frequency[] = "频率";
inline constexpr char DutyCycle[] = "占空比";
inline constexpr char RiseTime[] = "上升时间";
inline constexpr char FallTime[] = "下降时间";
inline constexpr char Rms[] = "有效值";
inline constexpr char CyclesMeasured[] = "%1 个周期"; // the whole cycles the figures are taken over
inline constexpr char NotMeasured[] = "—（%1）"; // with the reason
inline constexpr char NoWholeCycle[] = "不足一个周期";
inline constexpr char NoRisingEdge[] = "无上升沿";
inline constexpr char NoFallingEdge[] = "无下降沿";
inline constexpr char NoSamples[] = "无采样"; // the sweep on screen has stored nothing yet

// What a screen reader names the controls.
inline constexpr char LastSampleName[] = "最新采样值";
inline constexpr char ReadoutName[] = "光标读数";
inline constexpr char PlotName[] = "波形";
inline constexpr char PlotDescription[] = "时基 %1ms（%2 单位），纵向 %3 单位，采样间隔 %4ms";
inline constexpr char CursorName[] = "光标位置";

// Following the hardware: Command2's menu.
inline constexpr char AutoReconnect[] = "自动重连";

// The spectrum window, opened from Picture1's menu.
inline constexpr char SpectrumEntry[] = "频谱…";
inline constexpr char SpectrumTitle[] = "频谱";
inline constexpr char SpectrumFrequency[] = "频率"; // the axis
inline constexpr char SpectrumLevel[] = "幅度";
inline constexpr char SpectrumPeak[] = "峰值 %1，%2"; // frequency, level
inline constexpr char NoClearPeak[] = "无明显峰值";
inline constexpr char TooFewSamples[] = "样本不足";
inline constexpr char SpectrumCursor[] = "光标 %1，%2"; // under the mouse: frequency, level
inline constexpr char SpectrumName[] = "频谱图";
inline constexpr char SpectrumPeakName[] = "峰值读数";
inline constexpr char SpectrumCursorName[] = "频谱光标读数";

} // namespace caption

// The status line.
namespace status {

inline constexpr char Disconnected[] = "串口已断开！";
inline constexpr char Connected[] = "串口接通成功！";
inline constexpr char Started[] = "信息发送成功！";
inline constexpr char Stopped[] = "系统已停止";
inline constexpr char PortNotOpen[] = "串口未打开！";
inline constexpr char OpenFailed[] = "串口打开失败！";
inline constexpr char ConnectionLost[] = "串口连接中断！";
inline constexpr char NoDataPrefix[] = "未收到数据："; // followed by the device
inline constexpr char DeviceNotReading[] = "设备未接收数据";
inline constexpr char WaitingForTrigger[] = "等待触发…";
inline constexpr char AutoUntriggered[] = "自动：未触发"; // auto started a sweep with no crossing
inline constexpr char SettingsNotSaved[] = "设置无法保存："; // followed by the settings file

// Following the hardware; each prefix is followed by the device as the port menu names it.
inline constexpr char WaitingForDevice[] = "串口连接中断，等待设备重新连接…";
inline constexpr char StoppedWaiting[] = "已停止等待设备";
inline constexpr char Reconnected[] = "已重新连接：";
inline constexpr char DifferentDevice[] = "设备不同，未连接：";
inline constexpr char DeviceFound[] = "发现设备：";

} // namespace status

// Message boxes.
namespace message {

inline constexpr char ConnectFirst[] = "操作错！请连接串口！";
inline constexpr char DisconnectFirst[] = "操作错！请断开串口连接！";
// After a failed open: the ports found, and how to choose one.
inline constexpr char PortsFound[] = "找到的串口：%1";
inline constexpr char NoPortsFound[] = "未找到串口。";
inline constexpr char HowToChoosePort[] =
        "可在“串口连接”按钮的右键菜单中选择串口，或用 --port 选项或 QUORVEL_PORT 环境变量指定。";
inline constexpr char SaveFailed[] = "保存失败！\n%1: %2";
// The reason, when the name is taken by a device, a FIFO or a folder.
inline constexpr char NotRegularFile[] = "不是普通文件";
inline constexpr char RecordingFailed[] = "录制失败！\n%1: %2";

} // namespace message

#endif // CAPTIONS_H
