<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>quorvel</name>
    <message>
        <source>采样开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>采样停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>串口连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>串口断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>信息清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>坐标</source>
        <translation>Cursor</translation>
    </message>
    <message>
        <source>其他串口…</source>
        <translation>Other port…</translation>
    </message>
    <message>
        <source>更多串口</source>
        <translation>More ports</translation>
    </message>
    <message>
        <source>（被其他程序占用）</source>
        <translation> (in use by another program)</translation>
    </message>
    <message>
        <source>（被进程 %1 占用）</source>
        <translation> (in use by process %1)</translation>
    </message>
    <message>
        <source>设备路径：</source>
        <translation>Device path:</translation>
    </message>
    <message>
        <source>下次连接：%1</source>
        <translation>Next connection: %1</translation>
    </message>
    <message>
        <source>触发</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>自由</source>
        <translation>Free run</translation>
    </message>
    <message>
        <source>上升沿</source>
        <translation>Rising edge</translation>
    </message>
    <message>
        <source>下降沿</source>
        <translation>Falling edge</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>触发电平…</source>
        <translation>Trigger level…</translation>
    </message>
    <message>
        <source>触发电平（0～5 V）：</source>
        <translation>Trigger level (0–5 V):</translation>
    </message>
    <message>
        <source>迟滞（V）：</source>
        <translation>Hysteresis (V):</translation>
    </message>
    <message>
        <source>强制触发</source>
        <translation>Force trigger</translation>
    </message>
    <message>
        <source>触发位置</source>
        <translation>Trigger position</translation>
    </message>
    <message>
        <source>左端</source>
        <translation>Left edge</translation>
    </message>
    <message>
        <source>中间</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>触发释抑…</source>
        <translation>Trigger holdoff…</translation>
    </message>
    <message>
        <source>触发释抑（0～1000 ms）：</source>
        <translation>Trigger holdoff (0–1000 ms):</translation>
    </message>
    <message>
        <source>单次</source>
        <translation>Single sweep</translation>
    </message>
    <message>
        <source>测量…</source>
        <translation>Measure…</translation>
    </message>
    <message>
        <source>采样间隔…</source>
        <translation>Sample interval…</translation>
    </message>
    <message>
        <source>按线路速率</source>
        <translation>From the line rate</translation>
    </message>
    <message>
        <source>采样间隔（ms）：</source>
        <translation>Sample interval (ms):</translation>
    </message>
    <message>
        <source>保存图片…</source>
        <translation>Save picture…</translation>
    </message>
    <message>
        <source>复制图片</source>
        <translation>Copy picture</translation>
    </message>
    <message>
        <source>导出数据…</source>
        <translation>Export data…</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>采样间隔</source>
        <translation>Sample interval</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>峰峰值</source>
        <translation>Peak to peak</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>周期</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>占空比</source>
        <translation>Duty cycle</translation>
    </message>
    <message>
        <source>上升时间</source>
        <translation>Rise time</translation>
    </message>
    <message>
        <source>下降时间</source>
        <translation>Fall time</translation>
    </message>
    <message>
        <source>有效值</source>
        <translation>RMS</translation>
    </message>
    <message>
        <source>%1 个周期</source>
        <translation>%1 cycles</translation>
    </message>
    <message>
        <source>—（%1）</source>
        <translation>— (%1)</translation>
    </message>
    <message>
        <source>不足一个周期</source>
        <translation>less than one cycle</translation>
    </message>
    <message>
        <source>无上升沿</source>
        <translation>no rising edge</translation>
    </message>
    <message>
        <source>无下降沿</source>
        <translation>no falling edge</translation>
    </message>
    <message>
        <source>无采样</source>
        <translation>no samples</translation>
    </message>
    <message>
        <source>最新采样值</source>
        <translation>Last sample</translation>
    </message>
    <message>
        <source>光标读数</source>
        <translation>Cursor reading</translation>
    </message>
    <message>
        <source>波形</source>
        <translation>Trace</translation>
    </message>
    <message>
        <source>时基 %1ms（%2 单位），纵向 %3 单位，采样间隔 %4ms</source>
        <translation>Time base %1ms (%2 units), vertical %3 units, sample interval %4ms</translation>
    </message>
    <message>
        <source>光标位置</source>
        <translation>Cursor position</translation>
    </message>
    <message>
        <source>串口已断开！</source>
        <translation>Disconnected.</translation>
    </message>
    <message>
        <source>串口接通成功！</source>
        <translation>Connected.</translation>
    </message>
    <message>
        <source>信息发送成功！</source>
        <translation>Sampling started.</translation>
    </message>
    <message>
        <source>系统已停止</source>
        <translation>Stopped.</translation>
    </message>
    <message>
        <source>串口未打开！</source>
        <translation>Port not open!</translation>
    </message>
    <message>
        <source>串口打开失败！</source>
        <translation>Could not open the port!</translation>
    </message>
    <message>
        <source>串口连接中断！</source>
        <translation>Connection lost!</translation>
    </message>
    <message>
        <source>未收到数据：</source>
        <translation>No data from </translation>
    </message>
    <message>
        <source>设备未接收数据</source>
        <translation>Device not taking data</translation>
    </message>
    <message>
        <source>等待触发…</source>
        <translation>Waiting for trigger…</translation>
    </message>
    <message>
        <source>自动：未触发</source>
        <translation>Auto: not triggered</translation>
    </message>
    <message>
        <source>设置无法保存：</source>
        <translation>Settings not saved: </translation>
    </message>
    <message>
        <source>操作错！请连接串口！</source>
        <translation>Not now! Connect the port first.</translation>
    </message>
    <message>
        <source>操作错！请断开串口连接！</source>
        <translation>Not now! Disconnect the port first.</translation>
    </message>
    <message>
        <source>找到的串口：%1</source>
        <translation>Ports found: %1</translation>
    </message>
    <message>
        <source>未找到串口。</source>
        <translation>No ports found.</translation>
    </message>
    <message>
        <source>可在“串口连接”按钮的右键菜单中选择串口，或用 --port 选项或 QUORVEL_PORT 环境变量指定。</source>
        <translation>Choose a port in the right-button menu of the Connect button, or name one with the --port option or the QUORVEL_PORT environment variable.</translation>
    </message>
    <message>
        <source>保存失败！
%1: %2</source>
        <translation>Save failed!
%1: %2</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>录制失败！
%1: %2</source>
        <translation>Recording failed!
%1: %2</translation>
    </message>
    <message>
        <source>没有该文件或目录</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>权限不足</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>不允许的操作</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>设备忙</source>
        <translation>Device or resource busy</translation>
    </message>
    <message>
        <source>没有该设备</source>
        <translation>No such device</translation>
    </message>
    <message>
        <source>没有该设备或地址</source>
        <translation>No such device or address</translation>
    </message>
    <message>
        <source>不是终端设备</source>
        <translation>Not a terminal</translation>
    </message>
    <message>
        <source>只读文件系统</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>设备上没有空间</source>
        <translation>No space left on device</translation>
    </message>
    <message>
        <source>超出磁盘配额</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>输入/输出错误</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>路径中有一项不是目录</source>
        <translation>A part of the path is not a folder</translation>
    </message>
    <message>
        <source>是一个目录</source>
        <translation>Is a folder</translation>
    </message>
    <message>
        <source>符号链接层数过多</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>打开的文件过多</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>系统中打开的文件过多</source>
        <translation>Too many open files in the system</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>参数无效</source>
        <translation>Invalid argument</translation>
    </message>
    <message>
        <source>资源暂时不可用</source>
        <translation>Resource temporarily unavailable</translation>
    </message>
    <message>
        <source>文件过大</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>管道已断开</source>
        <translation>Broken pipe</translation>
    </message>
    <message>
        <source>被信号中断</source>
        <translation>Interrupted by a signal</translation>
    </message>
    <message>
        <source>系统错误 %1：%2</source>
        <translation>System error %1: %2</translation>
    </message>
    <message>
        <source>不是串口设备</source>
        <translation>Not a serial device</translation>
    </message>
    <message>
        <source>伪终端的主端，不是串口</source>
        <translation>Pseudo-terminal master, not a serial line</translation>
    </message>
    <message>
        <source>本程序自己的终端</source>
        <translation>This program&apos;s own terminal</translation>
    </message>
    <message>
        <source>打开时该路径已换成另一个设备</source>
        <translation>Another device took the path&apos;s place while it was opened</translation>
    </message>
    <message>
        <source>设备已从系统中消失</source>
        <translation>Device disappeared from the system</translation>
    </message>
    <message>
        <source>线路设置无效</source>
        <translation>Invalid line settings</translation>
    </message>
    <message>
        <source>被其他程序占用</source>
        <translation>In use by another program</translation>
    </message>
    <message>
        <source>被其他程序（进程 %1）占用</source>
        <translation>In use by another program (process %1)</translation>
    </message>
    <message>
        <source>%1: 由用户 %2 的已结束进程留下，无法删除</source>
        <translation>%1: left by an ended process of user %2; cannot be removed</translation>
    </message>
    <message>
        <source>%1: 锁文件的位置上是一个同名目录，无法加锁</source>
        <translation>%1: a folder stands where the lock file goes; cannot lock</translation>
    </message>
    <message>
        <source>%1: 锁文件的位置上是别的文件，无法加锁</source>
        <translation>%1: another file stands where the lock file goes; cannot lock</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>自动重连</source>
        <translation>Reconnect automatically</translation>
    </message>
    <message>
        <source>串口连接中断，等待设备重新连接…</source>
        <translation>Connection lost, waiting for the device to come back…</translation>
    </message>
    <message>
        <source>已停止等待设备</source>
        <translation>Stopped waiting for the device.</translation>
    </message>
    <message>
        <source>已重新连接：</source>
        <translation>Reconnected: </translation>
    </message>
    <message>
        <source>设备不同，未连接：</source>
        <translation>A different device, not connected: </translation>
    </message>
    <message>
        <source>发现设备：</source>
        <translation>Device found: </translation>
    </message>
    <message>
        <source>第二光标</source>
        <translation>Second cursor</translation>
    </message>
    <message>
        <source>清除第二光标</source>
        <translation>Clear second cursor</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>光标 %1ms</source>
        <translation>cursor %1ms</translation>
    </message>
    <message>
        <source>，第二光标 %1ms，%2</source>
        <translation>, second cursor %1ms, %2</translation>
    </message>
    <message>
        <source>上一屏</source>
        <translation>Previous screen</translation>
    </message>
    <message>
        <source>下一屏</source>
        <translation>Next screen</translation>
    </message>
    <message>
        <source>最新</source>
        <translation>Latest</translation>
    </message>
    <message>
        <source>打开记录…</source>
        <translation>Open recording…</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>第 %1 屏，共 %2 屏，%3</source>
        <translation>Screen %1 of %2, %3</translation>
    </message>
    <message>
        <source>无法打开记录！
%1: %2</source>
        <translation>Cannot open the recording!
%1: %2</translation>
    </message>
    <message>
        <source>文件为空</source>
        <translation>The file is empty</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>No such file</translation>
    </message>
    <message>
        <source>没有读取权限</source>
        <translation>No permission to read it</translation>
    </message>
    <message>
        <source>无法读取（%1）</source>
        <translation>Cannot be read (%1)</translation>
    </message>
    <message>
        <source>频谱…</source>
        <translation>Spectrum…</translation>
    </message>
    <message>
        <source>频谱</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>幅度</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>峰值 %1，%2</source>
        <translation>Peak %1, %2</translation>
    </message>
    <message>
        <source>无明显峰值</source>
        <translation>No clear peak</translation>
    </message>
    <message>
        <source>样本不足</source>
        <translation>Too few samples</translation>
    </message>
    <message>
        <source>光标 %1，%2</source>
        <translation>Cursor %1, %2</translation>
    </message>
    <message>
        <source>频谱图</source>
        <translation>Spectrum plot</translation>
    </message>
    <message>
        <source>峰值读数</source>
        <translation>Peak readout</translation>
    </message>
    <message>
        <source>频谱光标读数</source>
        <translation>Spectrum cursor readout</translation>
    </message>
    <message>
        <source>测量：上一完整扫描</source>
        <translation>Measured: last complete sweep</translation>
    </message>
    <message>
        <source>测量：屏幕上的扫描（不完整）</source>
        <translation>Measured: sweep on screen (incomplete)</translation>
    </message>
    <message>
        <source>测量：屏幕上的扫描</source>
        <translation>Measured: sweep on screen</translation>
    </message>
    <message>
        <source>测量：第 %1 屏</source>
        <translation>Measured: screen %1</translation>
    </message>
    <message>
        <source>刻度标注</source>
        <translation>Scale labels</translation>
    </message>
    <message>
        <source>图片带刻度</source>
        <translation>Labels in pictures</translation>
    </message>
    <message>
        <source>%1/格  %2/格  采样间隔 %3  %4</source>
        <translation>%1/div  %2/div  %3/sample  %4</translation>
    </message>
    <message>
        <source>上升沿 %1</source>
        <translation>rising %1</translation>
    </message>
    <message>
        <source>下降沿 %1</source>
        <translation>falling %1</translation>
    </message>
    <message>
        <source>自动 %1</source>
        <translation>auto %1</translation>
    </message>
    <message>
        <source>居中</source>
        <translation>centre</translation>
    </message>
    <message>
        <source>导出附带说明</source>
        <translation>Export with description</translation>
    </message>
    <message>
        <source>第 %1 屏，共 ≥%2 屏，%3</source>
        <translation>Screen %1 of ≥%2, %3</translation>
    </message>
    <message>
        <source>概览…</source>
        <translation>Overview…</translation>
    </message>
    <message>
        <source>概览</source>
        <translation>Overview</translation>
    </message>
    <message>
        <source>全部显示</source>
        <translation>Show all</translation>
    </message>
    <message>
        <source>概览图</source>
        <translation>Overview plot</translation>
    </message>
    <message>
        <source>测量面板…</source>
        <translation>Measurement panel…</translation>
    </message>
    <message>
        <source>测量</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>测量项</source>
        <translation>Figure</translation>
    </message>
    <message>
        <source>当前值</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std dev</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>重置统计</source>
        <translation>Reset statistics</translation>
    </message>
    <message>
        <source>统计：%1 次扫描</source>
        <translation>Statistics: %1 sweeps</translation>
    </message>
    <message>
        <source>统计已重置</source>
        <translation>Statistics reset</translation>
    </message>
    <message>
        <source>时基已改变，统计重新开始</source>
        <translation>Time base changed: statistics started over</translation>
    </message>
    <message>
        <source>采样间隔已改变，统计重新开始</source>
        <translation>Time per sample changed: statistics started over</translation>
    </message>
    <message>
        <source>触发已改变，统计重新开始</source>
        <translation>Trigger changed: statistics started over</translation>
    </message>
    <message>
        <source>趋势</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>时间 (min)</source>
        <translation>Time (min)</translation>
    </message>
    <message>
        <source>无数据</source>
        <translation>No data</translation>
    </message>
    <message>
        <source>转到时间…</source>
        <translation>Go to time…</translation>
    </message>
    <message>
        <source>时间（HH:mm:ss[.zzz]）：</source>
        <translation>Time (HH:mm:ss[.zzz]):</translation>
    </message>
    <message>
        <source>从开始的秒数：</source>
        <translation>Seconds from the start:</translation>
    </message>
    <message>
        <source>查找…</source>
        <translation>Find…</translation>
    </message>
    <message>
        <source>查找下一个</source>
        <translation>Find next</translation>
    </message>
    <message>
        <source>查找上一个</source>
        <translation>Find previous</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>条件：</source>
        <translation>Condition:</translation>
    </message>
    <message>
        <source>电平：</source>
        <translation>Level:</translation>
    </message>
    <message>
        <source>脉冲方向：</source>
        <translation>Pulse side:</translation>
    </message>
    <message>
        <source>短于（样本数）：</source>
        <translation>Shorter than (samples):</translation>
    </message>
    <message>
        <source>高于</source>
        <translation>Above</translation>
    </message>
    <message>
        <source>低于</source>
        <translation>Below</translation>
    </message>
    <message>
        <source>窄脉冲</source>
        <translation>Narrow pulse</translation>
    </message>
    <message>
        <source>时间超出范围：%1–%2</source>
        <translation>Time out of range: %1–%2</translation>
    </message>
    <message>
        <source>无效的时间：%1</source>
        <translation>Not a time: %1</translation>
    </message>
    <message>
        <source>匹配 %1/%2，第 %3 屏，%4</source>
        <translation>Match %1/%2, screen %3, %4</translation>
    </message>
    <message>
        <source>未找到</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>正在查找… %1%（Esc 取消）</source>
        <translation>Searching… %1% (Esc cancels)</translation>
    </message>
    <message>
        <source>查找已取消</source>
        <translation>Search cancelled</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>记录文件 (*.raw *.bin)</source>
        <translation>Recordings (*.raw *.bin)</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend plot</translation>
    </message>
    <message>
        <source>趋势光标读数</source>
        <translation>Trend cursor reading</translation>
    </message>
    <message>
        <source>统计说明</source>
        <translation>What the statistics count</translation>
    </message>
    <message>
        <source>测量日志…</source>
        <translation>Log measurements…</translation>
    </message>
    <message>
        <source>停止测量日志</source>
        <translation>Stop logging measurements</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv);;所有文件 (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>日志：%1，已写 %2 行</source>
        <translation>Log: %1, %2 rows written</translation>
    </message>
    <message>
        <source>测量日志开始：</source>
        <translation>Logging measurements to: </translation>
    </message>
    <message>
        <source>测量日志已停止：</source>
        <translation>Measurement log stopped: </translation>
    </message>
    <message>
        <source>无法开始测量日志！
%1: %2</source>
        <translation>Cannot log measurements!
%1: %2</translation>
    </message>
    <message>
        <source>测量日志已停止！
%1: %2
已写入的行保留在文件中。</source>
        <translation>Measurement log stopped!
%1: %2
The rows written stay in the file.</translation>
    </message>
    <message>
        <source>不是测量日志：第一行不是日志的表头</source>
        <translation>Not a measurement log: its first line is not the log&apos;s header</translation>
    </message>
    <message>
        <source>文件已被删除</source>
        <translation>The file was removed</translation>
    </message>
</context>
</TS>
